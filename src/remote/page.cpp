#include "remote/page.h"

namespace tirven::remote {

// The declarations before `inset` and `clamp()` are for older television browsers; modern browsers
// take the last one and lay the page out the same.
const char* const PAGE = R"PAGE(<!doctype html>
<html lang="tr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Tirven — Uzak ekran</title>
<style>
html,body{margin:0;height:100%;background:#000;color:#fff;font-family:system-ui,Segoe UI,Roboto,sans-serif}
#wrap{position:fixed;top:0;right:0;bottom:0;left:0;inset:0;display:flex;flex-direction:column;justify-content:flex-end;align-items:center;padding:4vh 4vw 8vh;box-sizing:border-box;cursor:pointer}
#lines{max-width:92vw;text-align:center}
.l{font-size:22px;font-size:4.6vw;font-size:clamp(22px,4.6vw,72px);font-weight:600;line-height:1.25;margin:.25em 0;text-shadow:0 2px 6px #000;background:rgba(0,0,0,.6);padding:.12em .45em;border-radius:.3em;display:inline-block}
.sp{color:#7DB8FF;margin-right:.5em}
#st{position:fixed;top:12px;left:16px;font-size:14px;color:#777}
#hint{position:fixed;top:12px;right:16px;font-size:13px;color:#555}
</style>
</head>
<body>
<div id="st">Bağlanıyor…</div>
<div id="hint">Tam ekran için dokun</div>
<div id="wrap"><div id="lines"></div></div>
<script>
var st=document.getElementById('st'),box=document.getElementById('lines');
function esc(s){return s.replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;')}
document.getElementById('wrap').onclick=function(){var e=document.documentElement;if(e.requestFullscreen)e.requestFullscreen();else if(e.webkitRequestFullscreen)e.webkitRequestFullscreen()};
function connect(){
var es=new EventSource('/events');
es.onopen=function(){st.textContent='Bağlı';st.style.color='#34D399'};
es.onerror=function(){st.textContent='Bağlantı koptu, yeniden deneniyor…';st.style.color='#F87171'};
es.onmessage=function(e){var d=JSON.parse(e.data);box.innerHTML=(d.segs||[]).map(function(s){return '<div class="l">'+(typeof s[0]=='string'&&s[0]?'<span class="sp">'+esc(s[0])+'</span>':'')+esc(s[1])+'</div>'}).join('')}}
connect();
</script>
</body>
</html>
)PAGE";

}  // namespace tirven::remote
