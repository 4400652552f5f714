#pragma once
// Debian's chromium, headless, driven over the DevTools protocol on a pipe (fds 3 and 4).
#include <nlohmann/json.hpp>

#include <string>

namespace tirven::testing {

class HeadlessChromium {
public:
    // One page of `width` x `height` CSS pixels, as a phone shows it.
    HeadlessChromium(int width, int height);
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // A DevTools command to the page (or to the browser when `page` is false); throws on an error answer.
    nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(), bool page = true);
    void run_before_each_document(const std::string& script);
    void open(const std::string& url);
    nlohmann::json evaluate(const std::string& expression);
    // Evaluates `expression` until it is true or `timeout_ms` has passed.
    bool wait_for(const std::string& expression, int timeout_ms = 30000);
    void click(double x, double y);
    void screenshot(const std::string& png_path);

private:
    nlohmann::json read_answer(int id);
    int pid_ = -1;
    int to_browser_ = -1;
    int from_browser_ = -1;
    int next_id_ = 1;
    std::string session_;
    std::string pending_;
    std::string profile_;
};

}  // namespace tirven::testing
