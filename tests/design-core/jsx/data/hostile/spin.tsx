// Five components that never stop looping.
function A() { while (true) {} return <a />; }
function B() { for (;;) {} return <b />; }
function C() { let i = 0; while (i >= 0) { i++ } return <i />; }
function D() { for (let k = 0; k < 1e9; k++) { for (let j = 0; j < 1e9; j++) {} } return <u />; }
function E() { while (true) { A(); } return <s />; }
[A(), B(), C(), D(), E(), "after"];
