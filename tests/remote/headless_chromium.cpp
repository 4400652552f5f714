/*
 * Starts a Chromium child process and exchanges JSON messages with it, each ended by a NUL byte,
 * over one pipe per direction. The constructor attaches to one page and stores the session id that
 * later page commands carry. The other public operations go through call(), which writes a
 * numbered command and blocks in read_answer() until the answer with that number comes. Bytes
 * received beyond that answer wait in pending_ for the next call.
 */
#include "remote/headless_chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tirven::testing {

using nlohmann::json;

HeadlessChromium::HeadlessChromium(int width, int height) {
    char dir[] = "/tmp/tirven-chromium-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    profile_ = dir;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        // The browser reads commands from fd 3 and writes answers to fd 4.
        dup2(in[0], 3);
        dup2(out[1], 4);
        // Closes the child's spare copies: a write end of the command pipe left open here would
        // keep the browser from seeing end of file. Descriptors 3 and 4 are the pipes by now, so
        // they stay.
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd > 4) ::close(fd);
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) dup2(null, 2);  // its D-Bus complaints
        const std::string profile = "--user-data-dir=" + profile_;
        execlp("chromium", "chromium", "--headless=new", "--no-sandbox", "--remote-debugging-pipe", profile.c_str(),
               "--no-proxy-server", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
               "--disable-background-networking", "--disable-sync", "--mute-audio", "--hide-scrollbars", "about:blank",
               static_cast<char*>(nullptr));
        // Reached just when execlp fails; _exit skips the exit handlers and stdio buffers that
        // fork copied from the test.
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_browser_ = in[1];
    from_browser_ = out[0];
    // Both commands go to the browser itself, as there is no session_ to address a page with yet.
    const std::string target = call("Target.createTarget", {{"url", "about:blank"}}, false)["targetId"];
    session_ = call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, false)["sessionId"];
    call("Page.enable");
    call("Runtime.enable");
    call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 2}, {"mobile", true}});
}

HeadlessChromium::~HeadlessChromium() {
    // The check matters: kill() with -1 would signal every process it has permission for.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // The child must be gone before its profile directory is removed, or it could still write
        // there.
        waitpid(pid_, nullptr, 0);
    }
    ::close(to_browser_);
    ::close(from_browser_);
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
}

json HeadlessChromium::call(const std::string& method, const json& params, bool page) {
    const int id = next_id_++;
    json message = {{"id", id}, {"method", method}, {"params", params}};
    if (page) message["sessionId"] = session_;
    // dump() escapes control characters, so the added NUL is the single one in the message.
    const std::string bytes = message.dump() + '\0';
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(to_browser_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) throw std::runtime_error("chromium's pipe is closed");
        done += static_cast<std::size_t>(n);
    }
    return read_answer(id);
}

json HeadlessChromium::read_answer(int id) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        // One read may bring several messages or part of one, so all complete ones are used up
        // before polling again.
        for (std::size_t nul; (nul = pending_.find('\0')) != std::string::npos;) {
            const json m = json::parse(pending_.substr(0, nul));
            pending_.erase(0, nul + 1);
            // A message skipped here is gone; no later call can wait for it.
            if (!m.contains("id") || m["id"] != id) continue;  // events and other answers
            if (m.contains("error")) throw std::runtime_error("DevTools: " + m["error"].dump());
            return m["result"];
        }
        pollfd p{from_browser_, POLLIN, 0};
        // Short waits let the loop check its 60-second deadline.
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[65536];
        const ssize_t n = ::read(from_browser_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("chromium ended");
        pending_.append(buf, static_cast<std::size_t>(n));
    }
    throw std::runtime_error("no DevTools answer");
}

void HeadlessChromium::run_before_each_document(const std::string& script) {
    call("Page.addScriptToEvaluateOnNewDocument", {{"source", script}});
}

// Returns without waiting for the load to finish; follow it with wait_for().
void HeadlessChromium::open(const std::string& url) {
    call("Page.navigate", {{"url", url}});
}

json HeadlessChromium::evaluate(const std::string& expression) {
    const json r = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (r.contains("exceptionDetails")) throw std::runtime_error("script error: " + r["exceptionDetails"].dump());
    // An undefined result has no value and becomes JSON null.
    return r["result"].value("value", json());
}

bool HeadlessChromium::wait_for(const std::string& expression, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        try {
            // The parentheses negate the expression as a whole, and !! turns an element or a
            // string into a plain boolean.
            if (evaluate("!!(" + expression + ")") == true) return true;
        } catch (const std::runtime_error&) {
            // the document may be between loads
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

void HeadlessChromium::click(double x, double y) {
    for (const char* type : {"mousePressed", "mouseReleased"})
        call("Input.dispatchMouseEvent", {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}});
}

void HeadlessChromium::screenshot(const std::string& png_path) {
    const std::string data = call("Page.captureScreenshot", {{"format", "png"}})["data"];
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(data));
    std::ofstream(png_path, std::ios::binary).write(png.constData(), png.size());
}

}  // namespace tirven::testing
