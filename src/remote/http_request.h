#pragma once
// The request head of one HTTP/1.x connection, and who may ask for it.
#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

namespace tirven::remote {

inline constexpr qsizetype MAX_REQUEST_LINE = 4096;   // bytes, line break included
inline constexpr qsizetype MAX_HEADER_BYTES = 16384;  // after the request line
inline constexpr int MAX_HEADER_LINES = 64;

struct HttpRequest {
    QByteArray method;
    QByteArray target;
    bool has_host = false;
    QByteArray host;  // the Host header's value, trimmed
};

enum class ParseStatus {
    Incomplete,  // the head has not ended yet
    Complete,
    Bad,                 // 400
    LineTooLong,         // 414
    HeadersTooLarge,     // 431
    VersionNotSupported  // 505: HTTP/2.0 and later
};

struct ParseResult {
    ParseStatus status = ParseStatus::Incomplete;
    HttpRequest request;  // set when Complete
};

// Parses the bytes received so far. Lines end in LF or CR LF; the head ends at an empty line.
ParseResult parse_request(QByteArrayView data);

// An address with its prefix length, as QHostAddress::isInSubnet takes it.
using Subnet = QPair<QHostAddress, int>;

// Loopback, private (10/8, 172.16/12, 192.168/16) and link-local peers, and peers inside one of
// `local` (this computer's own networks); IPv4-mapped IPv6 as IPv4.
bool peer_allowed(const QHostAddress& peer, const std::vector<Subnet>& local = {});

// The networks of this computer's interfaces that are up, with its own addresses among them.
std::vector<Subnet> local_subnets();

// A Host header naming this computer: an IP literal, "localhost", `machine`, `machine`.local or
// `machine` with one of `domains` (the resolver's search domains), with or without a port. Anything
// else may be a foreign name rebound to this address.
bool host_allowed(QByteArrayView host, const QString& machine, const QStringList& domains = {});

// The domains of the "search" and "domain" lines of a resolv.conf text, lower-cased, in order.
QStringList search_domains(const QByteArray& resolv_conf);

}  // namespace tirven::remote
