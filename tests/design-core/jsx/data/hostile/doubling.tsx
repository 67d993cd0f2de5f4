let s = "ab";
for (let i = 0; i < 64; i++) s += s;
const big = [];
big[1e12] = 1;
let a = [1];
for (let i = 0; i < 60; i++) a = [a, a];
const text = `${a}`;
[s.length > 0, big.length, "after"];
