function down(n) { return down(n + 1) + 1; }
const both = (n) => both(n + 1) + both(n + 2);
[down(0), both(0), "after"];
