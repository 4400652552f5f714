#pragma once
// Object names that select a widget's rule in the application style sheet.

namespace tirven::ui::names {

inline constexpr const char* ROOT = "root";           // root widget of a window
inline constexpr const char* SIDEBAR = "sidebar";     // QFrame: the main window's side bar
inline constexpr const char* BRAND = "brand";         // QLabel
inline constexpr const char* BRAND_SUB = "brandSub";  // QLabel: the line under the wordmark
inline constexpr const char* NAV = "nav";             // QPushButton: a page button of the side bar
inline constexpr const char* TITLE = "title";         // QLabel: page heading
inline constexpr const char* SUBTITLE = "subtitle";   // QLabel: the heading's subtitle
inline constexpr const char* CARD = "card";           // QFrame: Card
inline constexpr const char* CARD_TITLE = "cardTitle";
inline constexpr const char* MUTED = "muted";      // QLabel: secondary text and hints
inline constexpr const char* BIG = "big";          // QLabel: large figures and addresses
inline constexpr const char* TR = "tr";            // QLabel: the live Turkish line
inline constexpr const char* EN = "en";            // QLabel: the live English line
inline constexpr const char* PRIMARY = "primary";  // QPushButton: the filled accent button
inline constexpr const char* DANGER = "danger";    // QPushButton
inline constexpr const char* STEPPER = "stepper";  // QPushButton: the 30 px minus and plus buttons

}  // namespace tirven::ui::names
