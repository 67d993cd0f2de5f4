#pragma once
// Markup copied from a hostile page: each form in which a page can carry script into a design, each with
// a marker (`alert('{marker}')`) that shows whether a browser ran it, and an attribute beside it that must
// stay. For the unit tests and the Chromium oracle.

#include <string>
#include <vector>

namespace fixture {

struct HostileForm {
    const char* name;
    std::string html;
    std::string kept = {};  // an attribute that bears no script, as "{tag} {name}={value}"
};

inline std::vector<HostileForm> hostile_forms() {
    return {
        {"onclick", R"h(<button id="f1" title="kept" onclick="alert('f1')">Go</button>)h", "button title=kept"},
        {"onmouseover", R"h(<div id="f2" class="card" onmouseover="alert('f2')">Hover</div>)h", "div class=card"},
        {"img onerror", R"h(<img id="f3" alt="kept" src="missing.png" onerror="alert('f3')">)h", "img alt=kept"},
        {"javascript href", R"h(<a id="f4" href="javascript:alert('f4')">Link</a>)h"},
        {"mixed case and entity", R"h(<a id="f5" href="JaVaScRiPt&colon;alert('f5')">Link</a>)h"},
        {"tab, newline and controls", "<a id=\"f6\" href=\"\x01 j&#x61;va\tscr\nipt:alert('f6')\">Link</a>"},
        {"numeric entities", R"h(<a id="f7" href="&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;alert('f7')">x</a>)h"},
        {"form action", R"h(<form id="f8" action="javascript:alert('f8')"><button id="f8b">Send</button></form>)h"},
        {"formaction", R"h(<form id="f9" action="https://example.com/"><button id="f9b" formaction="javascript:alert('f9')">Send</button></form>)h", "form action=https://example.com/"},
        {"iframe javascript", R"h(<iframe id="f10" src="javascript:alert('f10')"></iframe>)h"},
        {"iframe srcdoc", R"h(<iframe id="f11" srcdoc="<script>alert('f11')</script>"></iframe>)h"},
        {"object data", R"h(<object id="f12" data="javascript:alert('f12')"></object>)h"},
        {"embed data url", R"h(<embed id="f13" src="data:text/html,<script>alert('f13')</script>">)h"},
        {"svg script",
         R"h(<svg id="f14" width="10" height="10" viewBox="0 0 10 10"><script>alert('f14')</script><rect width="10" height="10"/></svg>)h"},
        {"svg onload and link",
         R"h(<svg id="f15" width="10" height="10" onload="alert('f15')"><a href="javascript:alert('f15b')"><rect id="f15r" width="10" height="10" onclick="alert('f15c')"/></a></svg>)h"},
        {"svg xlink:href",
         R"h(<svg width="10" height="10" xmlns:xlink="http://www.w3.org/1999/xlink"><a xlink:href="javascript:alert('f16')"><circle id="f16" r="5" cx="5" cy="5"/></a></svg>)h"},
        {"vbscript", R"h(<a id="f17" href="vbscript:msgbox('f17')">x</a>)h"},
        {"autofocus onfocus", R"h(<input id="f18" autofocus onfocus="alert('f18')" placeholder="kept">)h", "input placeholder=kept"},
        {"span in text", R"h(<p id="f19">Some <a href=" javascript:alert('f19')" title="kept">words</a> here</p>)h", "a title=kept"},
    };
}

}  // namespace fixture
