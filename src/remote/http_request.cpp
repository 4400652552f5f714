/*
 * Parses the head of an HTTP request and decides from the peer's address and the Host header
 * whether to serve it. parse_request keeps no state and starts again at the first byte, so its
 * caller must pass everything received so far each time. local_subnets and search_domains build
 * the lists that peer_allowed and host_allowed take as arguments.
 */
#include "remote/http_request.h"

#include <QList>
#include <QNetworkInterface>

namespace tirven::remote {
namespace {

bool is_token(QByteArrayView s) {
    if (s.isEmpty()) return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c)) return false;
    }
    return true;
}

bool is_version(QByteArrayView v) {
    // The length test comes first, which makes the indexes up to 7 valid.
    return v.size() == 8 && v.startsWith("HTTP/") && v[5] >= '0' && v[5] <= '9' && v[6] == '.' && v[7] >= '0' && v[7] <= '9';
}

QByteArrayView without_cr(QByteArrayView line) {
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// The request line's method and target; its HTTP major version, or -1 when the line is malformed.
int parse_request_line(QByteArrayView line, HttpRequest& out) {
    // Every single space splits, so a doubled space yields an empty extra part and the line is
    // refused by the count.
    const QList<QByteArray> parts = line.toByteArray().split(' ');
    if (parts.size() != 3 || !is_token(parts[0]) || parts[1].isEmpty() || !is_version(parts[2])) return -1;
    // The cast makes bytes from 0x80 up compare as large values, so a target with raw UTF-8 passes
    // while spaces, control characters and DEL do not.
    for (char c : parts[1])
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return -1;
    out.method = parts[0];
    out.target = parts[1];
    return parts[2][5] - '0';
}

bool in_fixed_ranges(quint32 a) {
    const auto in = [a](quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x7f000000, 8) || in(0x0a000000, 8) || in(0xac100000, 12) || in(0xc0a80000, 16) || in(0xa9fe0000, 16);
}

}  // namespace

ParseResult parse_request(QByteArrayView data) {
    ParseResult r;
    const qsizetype first_end = data.indexOf('\n');
    if (first_end < 0) {
        // The limit counts the line break, so 4096 bytes without one can no longer become a valid
        // line, while 4095 still can.
        r.status = data.size() >= MAX_REQUEST_LINE ? ParseStatus::LineTooLong : ParseStatus::Incomplete;
        return r;
    }
    if (first_end + 1 > MAX_REQUEST_LINE) return {ParseStatus::LineTooLong, {}};
    const int major = parse_request_line(without_cr(data.first(first_end)), r.request);
    if (major < 0) return {ParseStatus::Bad, {}};

    qsizetype pos = first_end + 1;
    int lines = 0;
    while (true) {
        const qsizetype end = data.indexOf('\n', pos);
        const qsizetype head_bytes = (end < 0 ? data.size() : end + 1) - (first_end + 1);
        // This test precedes the Incomplete return, so a header line without an end is refused
        // once it outgrows the limit instead of being waited for.
        if (head_bytes > MAX_HEADER_BYTES) return {ParseStatus::HeadersTooLarge, {}};
        if (end < 0) return {ParseStatus::Incomplete, {}};
        const QByteArrayView line = without_cr(data.sliced(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty()) break;
        // The closing empty line has already left the loop and is not counted: 64 header lines
        // pass, the 65th is refused.
        if (++lines > MAX_HEADER_LINES) return {ParseStatus::HeadersTooLarge, {}};
        const qsizetype colon = line.indexOf(':');
        // A folded continuation line or a name with spaces is refused rather than guessed at.
        if (colon <= 0 || !is_token(line.first(colon))) return {ParseStatus::Bad, {}};
        if (line.first(colon).compare("host", Qt::CaseInsensitive) == 0) {
            // Two Host headers would leave it open which one host_allowed should judge.
            if (r.request.has_host) return {ParseStatus::Bad, {}};
            r.request.has_host = true;
            r.request.host = line.sliced(colon + 1).toByteArray().trimmed();
        }
    }
    r.status = major >= 2 ? ParseStatus::VersionNotSupported : ParseStatus::Complete;
    return r;
}

bool peer_allowed(const QHostAddress& peer, const std::vector<Subnet>& local) {
    bool v4 = false;
    const quint32 a = peer.toIPv4Address(&v4);
    if (v4 ? in_fixed_ranges(a) : peer.isLoopback() || peer.isInSubnet(QHostAddress("fe80::"), 10)) return true;
    const QHostAddress plain = v4 ? QHostAddress(a) : peer;
    for (const Subnet& net : local)
        if (plain.isInSubnet(net)) return true;
    return false;
}

std::vector<Subnet> local_subnets() {
    std::vector<Subnet> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!i.flags().testFlag(QNetworkInterface::IsUp)) continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            const QHostAddress ip = e.ip();
            if (ip.isNull()) continue;
            const int full = ip.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
            out.emplace_back(ip, full);  // the address itself, whatever its netmask says
            // A prefix of 0 would be every address there is.
            if (e.prefixLength() > 0 && e.prefixLength() < full) out.emplace_back(ip, e.prefixLength());
        }
    }
    return out;
}

QStringList search_domains(const QByteArray& resolv_conf) {
    QStringList out;
    for (const QByteArray& raw : resolv_conf.split('\n')) {
        // simplified() turns tabs and runs of blanks into single spaces, so the split gives no
        // empty words between names. "search Fritz.Box. lan" yields fritz.box and lan.
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.size() < 2 || (words[0] != "search" && words[0] != "domain")) continue;
        for (qsizetype i = 1; i < words.size(); ++i) {
            QString d = QString::fromLatin1(words[i]).toLower();
            while (d.endsWith(u'.')) d.chop(1);
            if (!d.isEmpty() && !out.contains(d)) out << d;
        }
    }
    return out;
}

bool host_allowed(QByteArrayView host, const QString& machine, const QStringList& domains) {
    QString h = QString::fromLatin1(host).toLower();
    if (h.startsWith('[')) {  // [IPv6 literal] with an optional port
        const qsizetype close = h.indexOf(']');
        if (close < 0) return false;
        const QString rest = h.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) return false;
        // In "[::1]:80" the bracket closes at index 4, so three characters from index 1 give
        // "::1".
        return QHostAddress(h.mid(1, close - 1)).protocol() == QAbstractSocket::IPv6Protocol;
    }
    // The last colon starts the port, and what follows must be a number: "pc:80" becomes "pc",
    // while "pc:" is refused.
    if (const qsizetype colon = h.lastIndexOf(':'); colon >= 0) {
        bool ok = false;
        h.mid(colon + 1).toUInt(&ok);
        if (!ok) return false;
        h.truncate(colon);
    }
    if (h.endsWith('.')) h.chop(1);
    if (h.isEmpty()) return false;
    QHostAddress literal;
    // The address parser also takes shortened forms such as 127.1; asking for three dots keeps
    // those out.
    if (literal.setAddress(h) && literal.protocol() == QAbstractSocket::IPv4Protocol && h.count('.') == 3) return true;
    if (h == "localhost") return true;
    // A name given with its domain ("oyun-pc.fritz.box") stands for its first label.
    const QString full = machine.toLower();
    const QString name = full.section(u'.', 0, 0);
    // With an empty machine name the comparison below would accept ".local".
    if (name.isEmpty()) return false;
    if (h == full || h == name || h == name + ".local") return true;
    for (const QString& d : domains)
        if (h == name + u'.' + d) return true;
    return false;
}

}  // namespace tirven::remote
