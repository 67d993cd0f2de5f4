// Compares the TSX reader's syntax trees (jsx-driver ast) with @babel/parser's ESTree output over the given
// files and folders: node kinds, cooked literals, template parts and JSX text, walked by one canonical form.
// Kinds the evaluator ignores (classes, TypeScript declarations) are compared by kind only.
//
//   node babel_ast.mjs JSX_DRIVER PATH...
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, extname } from "node:path";
import { parse } from "@babel/parser";

const [driver, ...roots] = process.argv.slice(2);
const files = [];
// Fixture folders give every script; node_modules gives its JavaScript (.js and .mjs) files.
function collect(path, extensions) {
  const st = statSync(path);
  if (st.isDirectory()) {
    for (const entry of readdirSync(path))
      collect(join(path, entry), entry === "node_modules" ? [".js", ".mjs"] : extensions);
  } else if (st.isFile() && extensions.includes(extname(path))) {
    files.push(path);
  }
}
for (const root of roots)
  collect(root, root.endsWith("node_modules") ? [".js", ".mjs"] : [".js", ".mjs", ".jsx", ".ts", ".tsx"]);

// The fields compared, per kind; every other field (types, locations, decorators) is left out.
const FIELDS = {
  Program: ["body"], ExpressionStatement: ["expression"], BlockStatement: ["body"], ReturnStatement: ["argument"],
  ThrowStatement: ["argument"], LabeledStatement: ["label", "body"], BreakStatement: ["label"],
  ContinueStatement: ["label"], IfStatement: ["test", "consequent", "alternate"],
  SwitchStatement: ["discriminant", "cases"], SwitchCase: ["test", "consequent"],
  TryStatement: ["block", "handler", "finalizer"], CatchClause: ["param", "body"], WhileStatement: ["test", "body"],
  DoWhileStatement: ["body", "test"], ForStatement: ["init", "test", "update", "body"],
  ForInStatement: ["left", "right", "body"], ForOfStatement: ["left", "right", "body"],
  WithStatement: ["object", "body"],
  FunctionDeclaration: ["id", "params", "body", "async", "generator"],
  FunctionExpression: ["id", "params", "body", "async", "generator"],
  ArrowFunctionExpression: ["params", "body", "async", "expression"],
  VariableDeclaration: ["kind", "declarations"], VariableDeclarator: ["id", "init"],
  ImportDeclaration: ["source", "specifiers", "importKind"], ImportSpecifier: ["imported", "local", "importKind"],
  ImportDefaultSpecifier: ["local"], ImportNamespaceSpecifier: ["local"],
  ExportNamedDeclaration: ["declaration", "specifiers", "source"], ExportSpecifier: ["local", "exported"],
  ExportDefaultDeclaration: ["declaration"], ExportAllDeclaration: ["exported", "source"],
  TSEnumDeclaration: ["id", "members"], TSEnumMember: ["id", "initializer"], TSExportAssignment: ["expression"],
  Identifier: ["name"], PrivateIdentifier: ["name"], Literal: [], TemplateLiteral: ["quasis", "expressions"],
  TemplateElement: [], TaggedTemplateExpression: ["tag", "quasi"], ArrayExpression: ["elements"],
  ArrayPattern: ["elements"], ObjectExpression: ["properties"], ObjectPattern: ["properties"],
  Property: ["key", "value", "kind", "computed", "shorthand", "method"], SpreadElement: ["argument"],
  RestElement: ["argument"], AssignmentPattern: ["left", "right"],
  UnaryExpression: ["operator", "prefix", "argument"], UpdateExpression: ["operator", "prefix", "argument"],
  BinaryExpression: ["operator", "left", "right"], LogicalExpression: ["operator", "left", "right"],
  AssignmentExpression: ["operator", "left", "right"], ConditionalExpression: ["test", "consequent", "alternate"],
  SequenceExpression: ["expressions"], CallExpression: ["callee", "arguments", "optional"],
  NewExpression: ["callee", "arguments"], MemberExpression: ["object", "property", "computed", "optional"],
  ChainExpression: ["expression"], AwaitExpression: ["argument"], YieldExpression: ["argument"],
  ImportExpression: ["source"], MetaProperty: ["meta", "property"], TSAsExpression: ["expression"],
  TSSatisfiesExpression: ["expression"], TSNonNullExpression: ["expression"],
  TSInstantiationExpression: ["expression"],
  JSXElement: ["name", "attributes", "children"], JSXFragment: ["children"], JSXAttribute: ["name", "value"],
  JSXSpreadAttribute: ["argument"], JSXText: [], JSXExpressionContainer: ["expression"], JSXEmptyExpression: [],
  JSXSpreadChild: ["expression"], JSXIdentifier: ["name"], JSXMemberExpression: ["object", "property"],
  JSXNamespacedName: ["namespace", "name"],
};
// Kinds the evaluator never looks into: compared by kind alone.
const KIND_ONLY = new Set(["ClassDeclaration", "ClassExpression", "TSTypeAliasDeclaration",
  "TSInterfaceDeclaration", "TSModuleDeclaration", "TSNamespaceExportDeclaration", "TSImportEqualsDeclaration",
  "TSDeclareFunction", "EmptyStatement", "DebuggerStatement", "ThisExpression", "Super"]);
// Babel's spellings of the same constructs.
function normalise(node, babel) {
  if (!babel) return node;
  if (node.type === "TSDeclareFunction") return { ...node, type: "FunctionDeclaration", body: null };
  if (node.type === "JSXElement")
    return { type: "JSXElement", name: node.openingElement.name, attributes: node.openingElement.attributes,
             children: node.children };
  if (node.type === "ExportNamedDeclaration" && node.declaration && KIND_ONLY.has(node.declaration.type))
    return node;
  return node;
}
const wellFormed = (s) => (typeof s === "string" ? s.toWellFormed() : s);

function literal(node, babel, out) {
  if (node.regex) out.push("regex", babel ? `/${node.regex.pattern}/${node.regex.flags}` : node.regex);
  else if (node.bigint !== undefined && node.bigint !== null) out.push("bigint", String(node.bigint).replaceAll("_", ""));
  else if (node.infinite && !babel) out.push(Infinity);
  else out.push(typeof node.value === "string" ? wellFormed(node.value) : node.value);
}

function canon(node, babel, out) {
  if (node === null || node === undefined) { out.push(null); return; }
  if (Array.isArray(node)) {
    out.push("[");
    for (const item of node) canon(item, babel, out);
    out.push("]");
    return;
  }
  if (typeof node !== "object") { out.push(node); return; }
  node = normalise(node, babel);
  out.push(node.type);
  if (KIND_ONLY.has(node.type)) return;
  if (node.type === "Literal") return literal(node, babel, out);
  if (node.type === "TemplateElement") { out.push(wellFormed(node.value.cooked)); return; }
  if (node.type === "JSXText") { out.push(node.raw ?? node.extra?.raw); return; }
  const fields = FIELDS[node.type];
  if (!fields) { out.push("?fields"); return; }
  for (const f of fields) {
    let v = node[f];
    if (f === "importKind" && v === undefined) v = "value";
    if (f === "label" && v) v = v.name;
    if (f === "source" && v && typeof v === "object") v = wellFormed(v.value);
    canon(v, babel, out);
  }
}

function babelTree(text, path) {
  const base = { errorRecovery: false, allowReturnOutsideFunction: true, allowImportExportEverywhere: true,
    allowUndeclaredExports: true, allowSuperOutsideMethod: true, allowNewTargetOutsideFunction: true,
    plugins: ["jsx", "typescript", "estree"] };
  for (const sourceType of ["module", "script"]) {
    try { return parse(text, { ...base, sourceType }).program; } catch {}
  }
  return null;
}

// The one known departure of tree-sitter's grammar: it reads "?." before a digit as optional chaining, where
// ECMA-262 §12.8 reads a conditional and a number ("a?.5:1"). Minified code writes that.
const conditionalBeforeFraction = (text, babelToken) =>
  babelToken === "ConditionalExpression" && /\?\.\d/.test(text);

let compared = 0, skipped = 0, failures = 0, known = 0;
const BATCH = 200;
for (let i = 0; i < files.length; i += BATCH) {
  const batch = files.slice(i, i + BATCH);
  const output = execFileSync(driver, ["ast", ...batch, ...(batch.length === 1 ? ["/dev/null"] : [])],
                              { maxBuffer: 1 << 30, encoding: "utf8" });
  for (const line of output.split("\n")) {
    if (!line) continue;
    const ours = JSON.parse(line);
    if (ours.path === "/dev/null") continue;
    const text = readFileSync(ours.path, "utf8");
    const theirs = babelTree(text, ours.path);
    if (!theirs) { skipped++; continue; }
    compared++;
    if (ours.error) {
      failures++;
      console.log(`${ours.path}: babel reads it, we fail: ${ours.error}`);
      continue;
    }
    const a = [], b = [];
    canon(ours.ast, false, a);
    canon(theirs, true, b);
    const n = Math.max(a.length, b.length);
    for (let k = 0; k < n; k++) {
      if (!Object.is(a[k], b[k]) && !(a[k] === b[k])) {
        if (conditionalBeforeFraction(text, b[k])) { known++; break; }
        failures++;
        console.log(`${ours.path}: differs at token ${k}:\n  ours:  ${JSON.stringify(a.slice(Math.max(0, k - 8), k + 6))}\n  babel: ${JSON.stringify(b.slice(Math.max(0, k - 8), k + 6))}`);
        break;
      }
    }
  }
}
console.log(`compared ${compared} files, ${failures} differ, ${known} by the known "?." departure, ` +
            `${skipped} that babel cannot read skipped`);
process.exit(failures === 0 && compared > 0 ? 0 : 1);
