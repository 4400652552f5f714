// The viewer page in real headless Chromium, phone-sized, fed by the real server on 127.0.0.1.
#include <gtest/gtest.h>

#include "remote/headless_chromium.h"
#include "remote/loopback_client.h"
#include "remote/loopback_server.h"
#include "remote/remote_server.h"

namespace tirven::remote {
namespace {

using testing::HeadlessChromium;

// Counts full-screen requests instead of making them ("?fs=webkit" leaves only the prefixed call,
// "?fs=none" neither) and keeps the page's EventSource in window.__es.
constexpr const char* FULLSCREEN_PROBE = R"(
window.__fs = [];
window.__errors = 0;
window.addEventListener('error', function () { window.__errors++; });
var P = Element.prototype;
delete P.requestFullscreen; delete P.webkitRequestFullscreen;
if (location.search !== '?fs=webkit' && location.search !== '?fs=none')
  P.requestFullscreen = function () { window.__fs.push('standard'); return Promise.resolve(); };
if (location.search === '?fs=webkit') P.webkitRequestFullscreen = function () { window.__fs.push('webkit'); };
var ES = window.EventSource;
window.EventSource = function (url) { window.__es = new ES(url); return window.__es; };
)";

// JavaScript source for an element lookup, kept as text so the tests can append a property and
// join the pieces into one expression that the page evaluates.
const std::string STATUS = "document.getElementById('st')";
const std::string LINES = "document.getElementById('lines')";

// Builds one condition over both text and colour, so a wait ends only when the two agree. Browsers
// report a computed colour as "rgb(r, g, b)" with spaces, so the argument must be spelled that
// way. The text goes between single quotes unescaped and must not contain an apostrophe.
std::string status_is(const char* text, const char* colour) {
    return STATUS + ".textContent === '" + text + "' && getComputedStyle(" + STATUS + ").color === '" + colour + "'";
}

class ViewerPage : public ::testing::Test {
protected:
    // The probe is registered before a test opens a page, so the page's own scripts already meet
    // the replaced full-screen calls and the wrapped EventSource.
    ViewerPage() : port_(testing::free_loopback_port()), server_(port_, options()), browser_(390, 844) {
        browser_.run_before_each_document(FULLSCREEN_PROBE);
    }
    static ServerOptions options() { return testing::loopback(); }
    std::string url(const char* query = "") const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + query; }

    // Members are built in declaration order and server_ takes port_, so port_ has to stay above
    // it.
    int port_;
    RemoteServer server_;
    HeadlessChromium browser_;
};

TEST_F(ViewerPage, ShowsPushedLinesLiveAndReconnectsAfterAStop) {
    server_.start();
    browser_.open(url());
    ASSERT_TRUE(browser_.wait_for(status_is("Bağlı", "rgb(52, 211, 153)")));
    EXPECT_EQ(browser_.evaluate("document.title"), "Tirven — Uzak ekran");
    EXPECT_EQ(browser_.evaluate("document.getElementById('hint').textContent"), "Tam ekran için dokun");
    EXPECT_EQ(browser_.evaluate(LINES + ".children.length"), 0);

    // One line for each speaker case: a name together with markup characters, no speaker at all,
    // and a speaker that is present but empty.
    server_.push({{.speaker = QString::fromUtf8("Işıl"), .tr = QString::fromUtf8("Kapıyı <b>hemen</b> kapat & sessiz ol!")},
                  {.speaker = std::nullopt, .tr = QString::fromUtf8("Tamam.")},
                  {.speaker = QString(""), .tr = QString::fromUtf8("Ne oldu?")}});
    ASSERT_TRUE(browser_.wait_for(LINES + ".children.length === 3"));
    // textContent joins the label and the text with nothing between them, hence "Işıl" running
    // straight into "Kapıyı".
    EXPECT_EQ(browser_.evaluate(LINES + ".children[0].textContent"), "IşılKapıyı <b>hemen</b> kapat & sessiz ol!");
    EXPECT_EQ(browser_.evaluate(LINES + ".querySelector('b')"), nullptr) << "markup is shown as text";
    EXPECT_EQ(browser_.evaluate(LINES + ".children[0].querySelector('.sp').textContent"), "Işıl");
    EXPECT_EQ(browser_.evaluate("getComputedStyle(" + LINES + ".querySelector('.sp')).color"), "rgb(125, 184, 255)");
    EXPECT_EQ(browser_.evaluate(LINES + ".querySelectorAll('.sp').length"), 1) << "no label for a null or empty speaker";
    // Short segments stand side by side; the phone's 390 px give the minimum font size.
    EXPECT_EQ(browser_.evaluate(LINES + ".children[1].getBoundingClientRect().top === " + LINES +
                                ".children[2].getBoundingClientRect().top"),
              true);
    EXPECT_EQ(browser_.evaluate("getComputedStyle(" + LINES + ".children[1]).fontSize"), "22px");
    EXPECT_EQ(browser_.evaluate("getComputedStyle(document.getElementById('wrap')).top"), "0px");
    browser_.screenshot("viewer_page_lines.png");

    // An empty list is a message too: it clears the lines of the push before it.
    server_.push({});
    ASSERT_TRUE(browser_.wait_for(LINES + ".innerHTML === ''"));

    server_.push({{.speaker = QString("Ali"), .tr = QString::fromUtf8("Son satır")}});
    ASSERT_TRUE(browser_.wait_for(LINES + ".textContent === 'AliSon satır'"));
    // The stop has to come before the next push. That line then reaches the page only after the
    // restart, which lets the last check tell a replayed message from one sent live.
    server_.stop();
    server_.push({{.speaker = std::nullopt, .tr = QString::fromUtf8("Durunca gelen satır")}});  // ends the stream, sends nothing
    ASSERT_TRUE(browser_.wait_for(status_is("Bağlantı koptu, yeniden deneniyor…", "rgb(248, 113, 113)")));
    EXPECT_EQ(browser_.evaluate(LINES + ".textContent"), "AliSon satır") << "the last lines stay while broken";
    browser_.screenshot("viewer_page_broken.png");

    // The restart uses the same port, so the page's EventSource finds the server again at its old
    // address without a reload.
    server_.start();
    ASSERT_TRUE(browser_.wait_for(status_is("Bağlı", "rgb(52, 211, 153)")));
    EXPECT_TRUE(browser_.wait_for(LINES + ".textContent === 'Durunca gelen satır'")) << "the server's last message comes first";
}

TEST_F(ViewerPage, ATapAnywhereAsksForFullScreen) {
    server_.start();
    // The query picks the probe's branch, and calls is what three taps should leave in
    // window.__fs, joined by commas.
    struct Case {
        const char* query;
        int count;
        const char* calls;
    };
    for (const Case& c :
         {Case{"", 3, "standard,standard,standard"}, Case{"?fs=webkit", 3, "webkit,webkit,webkit"}, Case{"?fs=none", 0, ""}}) {
        browser_.open(url(c.query));
        // The query is part of the condition because the page of the previous case also showed the
        // connected status. The status alone could be read from that old page.
        ASSERT_TRUE(
            browser_.wait_for("location.search === '" + std::string(c.query) + "' && " + status_is("Bağlı", "rgb(52, 211, 153)")))
            << c.query;
        browser_.click(30, 18);    // on the status
        browser_.click(350, 18);   // on the hint
        browser_.click(195, 500);  // the middle
        // The result is not checked here. On a timeout the comparison below fails and prints the
        // calls that were made.
        browser_.wait_for("window.__fs.length === " + std::to_string(c.count), 5000);
        EXPECT_EQ(browser_.evaluate("window.__fs.join(',')"), c.calls) << c.query;
        // With "?fs=none" both methods are deleted, so an unguarded call would throw a TypeError
        // and raise this count.
        EXPECT_EQ(browser_.evaluate("window.__errors"), 0) << c.query;
    }
}

TEST_F(ViewerPage, AFullServerKeepsThePageRetrying) {
    // With max_streams at 0 even the first viewer is one too many. The fixture's own server_ is
    // not started here; this one gets a separate port.
    ServerOptions o = options();
    o.max_streams = 0;
    const int port = testing::free_loopback_port();
    RemoteServer full(port, o);
    full.start();
    browser_.open("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(browser_.wait_for(status_is("Bağlantı koptu, yeniden deneniyor…", "rgb(248, 113, 113)")));
    // CONNECTING, not CLOSED: the browser tries again by itself, so the text tells the truth.
    EXPECT_EQ(browser_.evaluate("window.__es.readyState"), 0);
}

}  // namespace
}  // namespace tirven::remote
