#pragma once
// The syntax tree the interpreter walks: ESTree node kinds, lowered once from tree-sitter's TSX grammar into
// an arena that lives as long as the tree. Type annotations are dropped; literals arrive cooked.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "design-core/base/result.h"

namespace design_core::jsx {

enum class Kind : uint8_t {
    // Statements and module items.
    Program,
    ExpressionStatement,
    BlockStatement,
    EmptyStatement,
    DebuggerStatement,
    WithStatement,
    ReturnStatement,
    LabeledStatement,
    BreakStatement,
    ContinueStatement,
    IfStatement,
    SwitchStatement,
    SwitchCase,
    ThrowStatement,
    TryStatement,
    CatchClause,
    WhileStatement,
    DoWhileStatement,
    ForStatement,
    ForInStatement,
    ForOfStatement,
    FunctionDeclaration,
    VariableDeclaration,
    VariableDeclarator,
    ClassDeclaration,
    ImportDeclaration,
    ImportSpecifier,
    ImportDefaultSpecifier,
    ImportNamespaceSpecifier,
    ExportNamedDeclaration,
    ExportSpecifier,
    ExportDefaultDeclaration,
    ExportAllDeclaration,
    TSEnumDeclaration,
    TSEnumMember,
    TSTypeAliasDeclaration,
    TSInterfaceDeclaration,
    TSModuleDeclaration,
    TSExportAssignment,
    TSNamespaceExportDeclaration,
    TSImportEqualsDeclaration,
    // Expressions.
    Identifier,
    PrivateIdentifier,
    Literal,
    TemplateLiteral,
    TemplateElement,
    TaggedTemplateExpression,
    ThisExpression,
    Super,
    ArrayExpression,
    ObjectExpression,
    Property,
    SpreadElement,
    FunctionExpression,
    ArrowFunctionExpression,
    ClassExpression,
    UnaryExpression,
    UpdateExpression,
    BinaryExpression,
    LogicalExpression,
    AssignmentExpression,
    ConditionalExpression,
    SequenceExpression,
    CallExpression,
    NewExpression,
    MemberExpression,
    ChainExpression,
    AwaitExpression,
    YieldExpression,
    ImportExpression,
    MetaProperty,
    TSAsExpression,
    TSSatisfiesExpression,
    TSNonNullExpression,
    TSInstantiationExpression,
    // Patterns.
    ObjectPattern,
    ArrayPattern,
    AssignmentPattern,
    RestElement,
    // JSX.
    JSXElement,
    JSXFragment,
    JSXAttribute,
    JSXSpreadAttribute,
    JSXText,
    JSXExpressionContainer,
    JSXEmptyExpression,
    JSXSpreadChild,
    JSXIdentifier,
    JSXMemberExpression,
    JSXNamespacedName,
    // A construct the parser could not read (an ERROR node); evaluates to nothing.
    Invalid,
};

std::string_view kind_name(Kind kind);

// Operator codes, in the ESTree operator order of each family.
enum class Op : uint8_t {
    None,
    // BinaryOperator
    Eq, NotEq, StrictEq, StrictNotEq, Lt, LtEq, Gt, GtEq, Shl, Shr, UShr, Add, Sub, Mul, Div, Mod, BitOr, BitXor,
    BitAnd, In, InstanceOf, Exp,
    // LogicalOperator
    Or, And, Nullish,
    // AssignmentOperator
    Assign, AddAssign, SubAssign, MulAssign, DivAssign, ModAssign, ShlAssign, ShrAssign, UShrAssign, BitOrAssign,
    BitXorAssign, BitAndAssign, ExpAssign, OrAssign, AndAssign, NullishAssign,
    // UnaryOperator
    Neg, Plus, Not, BitNot, TypeOf, Void, Delete,
    // UpdateOperator
    Inc, Dec,
};

std::string_view op_text(Op op);

// What a `Literal` holds; a `VariableDeclaration`'s keyword; a `Property`'s kind.
enum class LiteralKind : uint8_t { Null, Bool, Number, String, RegExp, BigInt };
enum class DeclKind : uint8_t { Var, Let, Const };
enum class PropKind : uint8_t { Init, Get, Set };

namespace flag {
inline constexpr uint16_t computed = 1 << 0;   // MemberExpression, Property: a [key]
inline constexpr uint16_t optional = 1 << 1;   // MemberExpression, CallExpression: ?.
inline constexpr uint16_t prefix = 1 << 2;     // UpdateExpression
inline constexpr uint16_t async = 1 << 3;      // functions
inline constexpr uint16_t generator = 1 << 4;  // functions
inline constexpr uint16_t expression = 1 << 5; // ArrowFunctionExpression with an expression body
inline constexpr uint16_t shorthand = 1 << 6;  // Property
inline constexpr uint16_t method = 1 << 7;     // Property
inline constexpr uint16_t type_only = 1 << 8;  // import/export declarations and specifiers marked `type`
inline constexpr uint16_t invalid = 1 << 9;    // TemplateElement whose cooked value is absent
inline constexpr uint16_t has_source = 1 << 10;// ExportNamedDeclaration ... from "x"
inline constexpr uint16_t value_true = 1 << 11;// Literal of kind Bool
inline constexpr uint16_t is_await = 1 << 12;  // ForOfStatement: for await
inline constexpr uint16_t declare = 1 << 13;   // TS `declare` forms
}  // namespace flag

// One node. The meaning of the slots depends on the kind:
//   Program, BlockStatement, SequenceExpression, ArrayExpression (null = hole), ObjectExpression,
//     ObjectPattern, ArrayPattern (null = hole), ClassDeclaration/ClassExpression (a = id): list
//   ExpressionStatement, ReturnStatement, ThrowStatement, SpreadElement, RestElement, AwaitExpression,
//     YieldExpression, ChainExpression, TS...Expression, JSXExpressionContainer, JSXSpreadAttribute,
//     JSXSpreadChild, TSExportAssignment, ImportExpression: a
//   IfStatement, ConditionalExpression: a test, b consequent, c alternate
//   LabeledStatement: str label, a body; Break/ContinueStatement: str label (may be empty)
//   SwitchStatement: a discriminant, list cases; SwitchCase: a test (null = default), list consequent
//   TryStatement: a block, b handler (CatchClause: a param, b body), c finalizer
//   WhileStatement: a test, b body; DoWhileStatement: a body, b test; WithStatement: a object, b body
//   ForStatement: a init, b test, c update, d body; ForIn/ForOfStatement: a left, b right, c body
//   FunctionDeclaration/FunctionExpression/ArrowFunctionExpression: a id, list params, b body (null when the
//     declaration has none)
//   VariableDeclaration: decl kind, list declarators; VariableDeclarator: a id, b init
//   TSEnumDeclaration: a id, list members; TSEnumMember: a id, b initializer
//   TSTypeAliasDeclaration, TSInterfaceDeclaration, TSModuleDeclaration: a id (may be null)
//   ImportDeclaration: str source, list specifiers; Import*Specifier: a imported (null for default and
//     namespace), b local
//   ExportNamedDeclaration: a declaration, list specifiers, str source (flag::has_source);
//     ExportSpecifier: a local, b exported; ExportDefaultDeclaration: a declaration or expression;
//     ExportAllDeclaration: a exported (null for `*`), str source
//   Identifier, PrivateIdentifier, JSXIdentifier: str name
//   Literal: literal kind, num (numbers), str (strings cooked, regular expressions and BigInts raw)
//   TemplateLiteral: list quasis (TemplateElement: str cooked, flag::invalid, a raw: a string Literal of
//     the source text, line ends as line feeds), list2 expressions
//   TaggedTemplateExpression: a tag, b quasi
//   Property: a key, b value, prop kind; AssignmentPattern: a left, b right
//   Unary/UpdateExpression: op, a argument; Binary/Logical/AssignmentExpression: op, a left, b right
//   CallExpression, NewExpression: a callee, list arguments; MemberExpression: a object, b property
//   MetaProperty: a meta, b property
//   JSXElement: a name, list attributes, list2 children; JSXFragment: list2 children
//   JSXAttribute: a name, b value (null when absent); JSXText: str raw source text
//   JSXMemberExpression: a object, b property; JSXNamespacedName: a namespace, b name
struct Node {
    Kind kind = Kind::Invalid;
    Op op = Op::None;
    uint8_t sub = 0;  // LiteralKind, DeclKind or PropKind
    uint16_t flags = 0;
    uint32_t line = 0;    // 1-based
    uint32_t column = 0;  // 1-based, in bytes
    double num = 0;
    std::string_view str;
    const Node* a = nullptr;
    const Node* b = nullptr;
    const Node* c = nullptr;
    const Node* d = nullptr;
    std::span<const Node* const> list;
    std::span<const Node* const> list2;

    bool has(uint16_t f) const { return (flags & f) != 0; }
    LiteralKind literal() const { return static_cast<LiteralKind>(sub); }
    DeclKind decl() const { return static_cast<DeclKind>(sub); }
    PropKind prop() const { return static_cast<PropKind>(sub); }
};

// A parsed file: the source it borrows from, the arena of its nodes and the program.
class Syntax {
public:
    Syntax();
    ~Syntax();
    Syntax(const Syntax&) = delete;
    Syntax& operator=(const Syntax&) = delete;

    const Node& program() const { return *program_; }
    std::string_view source() const { return source_; }
    std::string_view path() const { return path_; }

private:
    friend class Lowering;
    friend Result<std::shared_ptr<const Syntax>, std::string> parse(std::string text, std::string_view path);
    struct Arena;
    std::string source_;
    std::string path_;
    std::unique_ptr<Arena> arena_;
    const Node* program_ = nullptr;
};

// Bounds of one parse.
inline constexpr int max_syntax_depth = 1000;
// The parser's time for one file: a base and a share per byte, at most the maximum. A broken file whose error
// recovery runs long then fails in about two seconds instead of ten.
inline constexpr uint64_t parse_timeout_base_micros = 2'000'000;
inline constexpr uint64_t parse_timeout_micros_per_kib = 1'000;
inline constexpr uint64_t parse_timeout_micros = 10'000'000;
uint64_t parse_timeout_for(size_t bytes);

// Parses `text` as TSX, read as UTF-8 with each ill-formed part one U+FFFD. A file the parser cannot read
// at all fails with "{path}: syntax error at line L, column C"; a file that reads partly keeps what it
// could (unreadable statements are dropped, unreadable expressions become `Invalid`). A ".json" path
// always fails.
Result<std::shared_ptr<const Syntax>, std::string> parse(std::string text, std::string_view path);

// The tree-sitter language ABI version of the compiled grammar.
uint32_t grammar_abi_version();

}  // namespace design_core::jsx
