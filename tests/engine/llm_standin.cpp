// A stand-in for llama-server in tests: "/health" and "/v1/chat/completions" on 127.0.0.1 at the
// port of "--port". It reads "standin.json" from its working folder:
//   mode      "ready": listens after ready_ms, then healthy; "loading": answers "/health" with
//             503, a loading status, a body that is not JSON and an empty object, one request
//             each, then healthy; "exit": ends at once with status 3; "never": never healthy
//   ready_ms  see mode
//   replies   chat answers in turn, the last one repeated: {status, body, delay_ms, cut}
// and keeps "standin-record.json" there: its arguments, folder, key and the requests it got.
// Chat requests need "Authorization: Bearer $LLAMA_API_KEY" when that variable is set.
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

json record;

void save() {
    std::ofstream("standin-record.json.tmp") << record.dump(1);
    fs::rename("standin-record.json.tmp", "standin-record.json");
}

std::string read_request(int fd, std::string& head) {
    std::string data;
    char buf[4096];
    std::size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        const auto n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return {};
        data.append(buf, static_cast<std::size_t>(n));
    }
    head = data.substr(0, end);
    std::string body = data.substr(end + 4);
    std::size_t length = 0;
    for (const auto* key : {"Content-Length: ", "content-length: "})
        if (const auto at = head.find(key); at != std::string::npos) length = std::stoul(head.substr(at + 16));
    while (body.size() < length) {
        const auto n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        body.append(buf, static_cast<std::size_t>(n));
    }
    return body;
}

std::string header_value(const std::string& head, const std::string& name) {
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
}

void send_all(int fd, const std::string& s) {
    std::size_t sent = 0;
    while (sent < s.size()) {
        const auto n = ::write(fd, s.data() + sent, s.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void answer(int fd, int status, const std::string& body, bool cut = false) {
    const auto length = body.size() + (cut ? 100 : 0);
    send_all(fd, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                     std::to_string(length) + "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace

int main(int argc, char** argv) {
    json cfg = json::object();
    if (std::ifstream in("standin.json"); in) cfg = json::parse(in);
    const std::string mode = cfg.value("mode", "ready");
    const auto ready_after = std::chrono::milliseconds(cfg.value("ready_ms", 0));
    const json replies = cfg.value("replies", json::array());

    const char* key_env = std::getenv("LLAMA_API_KEY");
    const std::string key = key_env ? key_env : "";
    record = {{"args", json::array()}, {"cwd", fs::current_path().string()}, {"key", key}, {"requests", json::array()}};
    int port = 0;
    for (int i = 0; i < argc; ++i) {
        record["args"].push_back(argv[i]);
        if (std::string(argv[i]) == "--port" && i + 1 < argc) port = std::atoi(argv[i + 1]);
    }
    save();
    if (mode == "exit") return 3;
    for (int i = 0; i < 2; ++i)  // threads of its own, as a real server has
        std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
    if (mode == "ready") std::this_thread::sleep_for(ready_after);

    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(server, 16) != 0) return 4;

    int health_calls = 0;
    std::size_t chats = 0;
    for (;;) {
        const int fd = ::accept(server, nullptr, nullptr);
        if (fd < 0) continue;
        std::string head;
        const auto body = read_request(fd, head);
        const auto line = head.substr(0, head.find("\r\n"));
        const auto method = line.substr(0, line.find(' '));
        const auto path = line.substr(method.size() + 1, line.rfind(' ') - method.size() - 1);
        const auto auth = header_value(head, "Authorization");
        record["requests"].push_back({{"method", method},
                                      {"path", path},
                                      {"authorized", !key.empty() && auth == "Bearer " + key},
                                      {"has_auth", !auth.empty()},
                                      {"content_type", header_value(head, "Content-Type")},
                                      {"body", body}});
        save();
        if (path == "/health") {
            const bool ready = mode == "ready" || (mode == "loading" && health_calls >= 4);
            if (ready) {
                answer(fd, 200, R"({"status":"ok"})");
            } else {
                switch (health_calls++ % 4) {
                case 0: answer(fd, 503, R"({"error":{"code":503,"message":"Loading model"}})"); break;
                case 1: answer(fd, 200, R"({"status":"loading model"})"); break;
                case 2: answer(fd, 200, "<html>"); break;
                default: answer(fd, 200, "{}");
                }
            }
        } else if (path == "/v1/chat/completions") {
            if (!key.empty() && auth != "Bearer " + key) {
                answer(fd, 401, R"({"error":{"code":401,"message":"Invalid API Key"}})");
            } else {
                json reply = {{"status", 200}, {"body", R"({"choices":[{"message":{"content":"Merhaba, nasılsın?"}}]})"}};
                if (!replies.empty()) reply = replies[std::min(chats, replies.size() - 1)];
                ++chats;
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.value("delay_ms", 0)));
                answer(fd, reply.value("status", 200), reply.value("body", ""), reply.value("cut", false));
            }
        } else {
            answer(fd, 404, "{}");
        }
        ::close(fd);
    }
}
