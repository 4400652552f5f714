#include "remote/http_request.h"

#include <QList>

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
    return v.size() == 8 && v.startsWith("HTTP/") && v[5] >= '0' && v[5] <= '9' && v[6] == '.' && v[7] >= '0' && v[7] <= '9';
}

QByteArrayView without_cr(QByteArrayView line) { return line.endsWith('\r') ? line.chopped(1) : line; }

bool parse_request_line(QByteArrayView line, HttpRequest& out) {
    const QList<QByteArray> parts = line.toByteArray().split(' ');
    if (parts.size() != 3 || !is_token(parts[0]) || parts[1].isEmpty() || !is_version(parts[2])) return false;
    for (char c : parts[1])
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    out.method = parts[0];
    out.target = parts[1];
    return true;
}

}  // namespace

ParseResult parse_request(QByteArrayView data) {
    ParseResult r;
    const qsizetype first_end = data.indexOf('\n');
    if (first_end < 0) {
        r.status = data.size() >= MAX_REQUEST_LINE ? ParseStatus::LineTooLong : ParseStatus::Incomplete;
        return r;
    }
    if (first_end + 1 > MAX_REQUEST_LINE) return {ParseStatus::LineTooLong, {}};
    if (!parse_request_line(without_cr(data.first(first_end)), r.request)) return {ParseStatus::Bad, {}};

    qsizetype pos = first_end + 1;
    int lines = 0;
    while (true) {
        const qsizetype end = data.indexOf('\n', pos);
        const qsizetype head_bytes = (end < 0 ? data.size() : end + 1) - (first_end + 1);
        if (head_bytes > MAX_HEADER_BYTES) return {ParseStatus::HeadersTooLarge, {}};
        if (end < 0) return {ParseStatus::Incomplete, {}};
        const QByteArrayView line = without_cr(data.sliced(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty()) break;
        if (++lines > MAX_HEADER_LINES) return {ParseStatus::HeadersTooLarge, {}};
        const qsizetype colon = line.indexOf(':');
        // A folded continuation line or a name with spaces is refused rather than guessed at.
        if (colon <= 0 || !is_token(line.first(colon))) return {ParseStatus::Bad, {}};
        if (line.first(colon).compare("host", Qt::CaseInsensitive) == 0) {
            if (r.request.has_host) return {ParseStatus::Bad, {}};
            r.request.has_host = true;
            r.request.host = line.sliced(colon + 1).toByteArray().trimmed();
        }
    }
    r.status = ParseStatus::Complete;
    return r;
}

bool peer_allowed(const QHostAddress& peer) {
    bool v4 = false;
    const quint32 a = peer.toIPv4Address(&v4);
    if (v4) {
        const auto in = [a](quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
        return in(0x7f000000, 8) || in(0x0a000000, 8) || in(0xac100000, 12) || in(0xc0a80000, 16) || in(0xa9fe0000, 16);
    }
    return peer.isLoopback() || peer.isInSubnet(QHostAddress("fe80::"), 10);
}

bool host_allowed(QByteArrayView host, const QString& machine) {
    QString h = QString::fromLatin1(host).toLower();
    if (h.startsWith('[')) {  // [IPv6 literal] with an optional port
        const qsizetype close = h.indexOf(']');
        if (close < 0) return false;
        const QString rest = h.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) return false;
        return QHostAddress(h.mid(1, close - 1)).protocol() == QAbstractSocket::IPv6Protocol;
    }
    if (const qsizetype colon = h.lastIndexOf(':'); colon >= 0) {
        bool ok = false;
        h.mid(colon + 1).toUInt(&ok);
        if (!ok) return false;
        h.truncate(colon);
    }
    if (h.endsWith('.')) h.chop(1);
    if (h.isEmpty()) return false;
    QHostAddress literal;
    if (literal.setAddress(h) && literal.protocol() == QAbstractSocket::IPv4Protocol && h.count('.') == 3) return true;
    const QString name = machine.toLower();
    return h == "localhost" || (!name.isEmpty() && (h == name || h == name + ".local"));
}

}  // namespace tirven::remote
