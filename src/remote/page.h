#pragma once
// The viewer page: one self-contained HTML document served for every target but "/events".
namespace tirven::remote {

extern const char* const PAGE;  // UTF-8

}  // namespace tirven::remote
