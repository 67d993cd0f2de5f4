import React, { useState, type FC } from "react";
import * as ns from './x';
export default function App({ title = "Hi", ...rest }: Props) {
  const [a, , b = 2] = [1, 2];
  let x = a?.b.c ?? 0x1F_FF + 0o17 + 0b101 + 017 + 08 + 1_000.5e1;
  for (const k of items) { if (k) continue; else break; }
  const t = `a\u{1F600}${x}b\n${y}` + tag`q${1}` + '\uD83D\uDE00\uD800x\x41\101';
  return <div className="a" {...rest} data-x='&amp;b'>Hello &amp; {x} world
     <>frag</> <Foo.Bar a={1} b /> {/* c */} </div>;
}
export { a as b, c };
export * from "./y";
export const z = 1 as number, w = y!;
