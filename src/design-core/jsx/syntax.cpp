/*
 * Turns TSX source into an arena-held tree of nodes, with tree-sitter doing the parsing. `parse`
 * makes the text well-formed UTF-8, measures bracket depth, runs the parser under a time limit,
 * rejects a file that yielded nothing but errors, and has one `Lowering` walk the tree. `Lowering`
 * passes control between statements, expressions, patterns and JSX, telling nodes and fields apart
 * with the process-wide `Grammar` tables. Nodes view the source or the arena, and the returned
 * `Syntax` owns both. Unreadable parts become `Invalid` nodes or are dropped, while nesting past
 * the limit fails the parse.
 */
#include "design-core/jsx/syntax.h"

#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "design-core/jsx/entities.h"
#include "design-core/jsx/text.h"

// Defined by the generated TSX grammar, which is C code, hence the linkage.
extern "C" const TSLanguage* tree_sitter_tsx();

namespace design_core::jsx {

namespace {

// Indexed by the numeric value of `Kind`, so the order here must follow the enum and `Invalid`
// must stay its last member. A name too many fails to compile; a name left out shifts the later
// ones without any error.
constexpr std::array<std::string_view, static_cast<int>(Kind::Invalid) + 1> KIND_NAMES = {
    "Program", "ExpressionStatement", "BlockStatement", "EmptyStatement", "DebuggerStatement", "WithStatement",
    "ReturnStatement", "LabeledStatement", "BreakStatement", "ContinueStatement", "IfStatement",
    "SwitchStatement", "SwitchCase", "ThrowStatement", "TryStatement", "CatchClause", "WhileStatement",
    "DoWhileStatement", "ForStatement", "ForInStatement", "ForOfStatement", "FunctionDeclaration",
    "VariableDeclaration", "VariableDeclarator", "ClassDeclaration", "ImportDeclaration", "ImportSpecifier",
    "ImportDefaultSpecifier", "ImportNamespaceSpecifier", "ExportNamedDeclaration", "ExportSpecifier",
    "ExportDefaultDeclaration", "ExportAllDeclaration", "TSEnumDeclaration", "TSEnumMember",
    "TSTypeAliasDeclaration", "TSInterfaceDeclaration", "TSModuleDeclaration", "TSExportAssignment",
    "TSNamespaceExportDeclaration", "TSImportEqualsDeclaration", "Identifier", "PrivateIdentifier", "Literal",
    "TemplateLiteral", "TemplateElement", "TaggedTemplateExpression", "ThisExpression", "Super",
    "ArrayExpression", "ObjectExpression", "Property", "SpreadElement", "FunctionExpression",
    "ArrowFunctionExpression", "ClassExpression", "UnaryExpression", "UpdateExpression", "BinaryExpression",
    "LogicalExpression", "AssignmentExpression", "ConditionalExpression", "SequenceExpression",
    "CallExpression", "NewExpression", "MemberExpression", "ChainExpression", "AwaitExpression",
    "YieldExpression", "ImportExpression", "MetaProperty", "TSAsExpression", "TSSatisfiesExpression",
    "TSNonNullExpression", "TSInstantiationExpression", "ObjectPattern", "ArrayPattern", "AssignmentPattern",
    "RestElement", "JSXElement", "JSXFragment", "JSXAttribute", "JSXSpreadAttribute", "JSXText",
    "JSXExpressionContainer", "JSXEmptyExpression", "JSXSpreadChild", "JSXIdentifier", "JSXMemberExpression",
    "JSXNamespacedName", "Invalid",
};

// Indexed by `Op`, in the order of that enum. "-" and "+" stand here twice, once as binary and
// once as unary operators. The backslash in "?\?=" keeps the text from being read as a trigraph.
constexpr std::array<std::string_view, static_cast<int>(Op::Dec) + 1> OP_TEXTS = {
    "",   "==", "!=",  "===", "!==", "<",   "<=",  ">",    ">=",  "<<",  ">>",  ">>>",   "+",      "-",
    "*",  "/",  "%",   "|",   "^",   "&",   "in",  "instanceof", "**", "||", "&&", "??", "=", "+=", "-=",
    "*=", "/=", "%=",  "<<=", ">>=", ">>>=", "|=", "^=",   "&=",  "**=", "||=", "&&=", "?\?=",   "-",      "+",
    "!",  "~",  "typeof", "void", "delete", "++", "--",
};

// The range picks the meaning of a text that occurs twice: "-" searched from `Op::Eq` to
// `Op::Nullish` is the subtraction, and from `Op::Neg` to `Op::Delete` the negation. A text
// outside the range gives `Op::None`.
Op find_op(std::string_view text, Op first, Op last) {
    for (int i = static_cast<int>(first); i <= static_cast<int>(last); ++i)
        if (OP_TEXTS[i] == text) return static_cast<Op>(i);
    return Op::None;
}

// The grammar's node kinds the lowering tells apart, looked up once from the language's symbol names.
enum class T : uint8_t {
    Other, Error, Comment, HashBang,
    Program, ExpressionStatement, StatementBlock, EmptyStatement, DebuggerStatement, WithStatement,
    ReturnStatement, ThrowStatement, BreakStatement, ContinueStatement, LabeledStatement, IfStatement,
    ElseClause, SwitchStatement, SwitchBody, SwitchCase, SwitchDefault, TryStatement, CatchClause,
    FinallyClause, WhileStatement, DoStatement, ForStatement, ForInStatement, LexicalDeclaration,
    VariableDeclaration, VariableDeclarator, FunctionDeclaration, GeneratorFunctionDeclaration,
    FunctionSignature, ClassDeclaration, AbstractClassDeclaration, Class, EnumDeclaration, EnumBody,
    EnumAssignment, TypeAliasDeclaration, InterfaceDeclaration, InternalModule, Module, AmbientDeclaration,
    ImportStatement, ImportClause, NamespaceImport, NamedImports, ImportSpecifier, ImportRequireClause,
    ExportStatement, ExportClause, ExportSpecifier, NamespaceExport,
    Identifier, Undefined, PropertyIdentifier, ShorthandPropertyIdentifier,
    ShorthandPropertyIdentifierPattern, PrivatePropertyIdentifier, TypeIdentifier, StatementIdentifier,
    This, Super, True, False, Null, Number, String, TemplateString, TemplateSubstitution, Regex,
    Array, Object, Pair, SpreadElement, MethodDefinition, ComputedPropertyName, FunctionExpression,
    GeneratorFunction, ArrowFunction, FormalParameters, RequiredParameter, OptionalParameter,
    UnaryExpression, UpdateExpression, BinaryExpression, AssignmentExpression,
    AugmentedAssignmentExpression, TernaryExpression, SequenceExpression, CallExpression, Arguments,
    NewExpression, MemberExpression, SubscriptExpression, ParenthesizedExpression, AwaitExpression,
    YieldExpression, AsExpression, SatisfiesExpression, NonNullExpression, InstantiationExpression,
    TypeAssertion, MetaProperty, Import, ObjectPattern, ArrayPattern, PairPattern, ObjectAssignmentPattern,
    AssignmentPattern, RestPattern, NestedIdentifier, Decorator,
    JsxElement, JsxSelfClosingElement, JsxOpeningElement, JsxClosingElement, JsxExpression, JsxAttribute,
    JsxNamespaceName, JsxText, HtmlCharacterReference,
    Count,
};

// One row of the table that ties a grammar symbol's name to the kind used here.
struct NamedKind {
    const char* name;
    T kind;
};

// Names must be spelled exactly as in the grammar. A name the grammar does not have matches
// nothing and goes unnoticed, and a grammar symbol without a row here counts as `T::Other`. Both
// comment forms share one kind, so a single test skips either.
constexpr NamedKind GRAMMAR_KINDS[] = {
    {"ERROR", T::Error}, {"comment", T::Comment}, {"html_comment", T::Comment}, {"hash_bang_line", T::HashBang},
    {"program", T::Program}, {"expression_statement", T::ExpressionStatement},
    {"statement_block", T::StatementBlock}, {"empty_statement", T::EmptyStatement},
    {"debugger_statement", T::DebuggerStatement}, {"with_statement", T::WithStatement},
    {"return_statement", T::ReturnStatement}, {"throw_statement", T::ThrowStatement},
    {"break_statement", T::BreakStatement}, {"continue_statement", T::ContinueStatement},
    {"labeled_statement", T::LabeledStatement}, {"if_statement", T::IfStatement},
    {"else_clause", T::ElseClause}, {"switch_statement", T::SwitchStatement}, {"switch_body", T::SwitchBody},
    {"switch_case", T::SwitchCase}, {"switch_default", T::SwitchDefault}, {"try_statement", T::TryStatement},
    {"catch_clause", T::CatchClause}, {"finally_clause", T::FinallyClause},
    {"while_statement", T::WhileStatement}, {"do_statement", T::DoStatement},
    {"for_statement", T::ForStatement}, {"for_in_statement", T::ForInStatement},
    {"lexical_declaration", T::LexicalDeclaration}, {"variable_declaration", T::VariableDeclaration},
    {"variable_declarator", T::VariableDeclarator}, {"function_declaration", T::FunctionDeclaration},
    {"generator_function_declaration", T::GeneratorFunctionDeclaration},
    {"function_signature", T::FunctionSignature}, {"class_declaration", T::ClassDeclaration},
    {"abstract_class_declaration", T::AbstractClassDeclaration}, {"class", T::Class},
    {"enum_declaration", T::EnumDeclaration}, {"enum_body", T::EnumBody},
    {"enum_assignment", T::EnumAssignment}, {"type_alias_declaration", T::TypeAliasDeclaration},
    {"interface_declaration", T::InterfaceDeclaration}, {"internal_module", T::InternalModule},
    {"module", T::Module}, {"ambient_declaration", T::AmbientDeclaration},
    {"import_statement", T::ImportStatement}, {"import_clause", T::ImportClause},
    {"namespace_import", T::NamespaceImport}, {"named_imports", T::NamedImports},
    {"import_specifier", T::ImportSpecifier}, {"import_require_clause", T::ImportRequireClause},
    {"export_statement", T::ExportStatement}, {"export_clause", T::ExportClause},
    {"export_specifier", T::ExportSpecifier}, {"namespace_export", T::NamespaceExport},
    {"identifier", T::Identifier}, {"undefined", T::Undefined}, {"property_identifier", T::PropertyIdentifier},
    {"shorthand_property_identifier", T::ShorthandPropertyIdentifier},
    {"shorthand_property_identifier_pattern", T::ShorthandPropertyIdentifierPattern},
    {"private_property_identifier", T::PrivatePropertyIdentifier}, {"type_identifier", T::TypeIdentifier},
    {"statement_identifier", T::StatementIdentifier}, {"this", T::This}, {"super", T::Super},
    {"true", T::True}, {"false", T::False}, {"null", T::Null}, {"number", T::Number}, {"string", T::String},
    {"template_string", T::TemplateString}, {"template_substitution", T::TemplateSubstitution},
    {"regex", T::Regex}, {"array", T::Array}, {"object", T::Object}, {"pair", T::Pair},
    {"spread_element", T::SpreadElement}, {"method_definition", T::MethodDefinition},
    {"computed_property_name", T::ComputedPropertyName}, {"function_expression", T::FunctionExpression},
    {"generator_function", T::GeneratorFunction}, {"arrow_function", T::ArrowFunction},
    {"formal_parameters", T::FormalParameters}, {"required_parameter", T::RequiredParameter},
    {"optional_parameter", T::OptionalParameter}, {"unary_expression", T::UnaryExpression},
    {"update_expression", T::UpdateExpression}, {"binary_expression", T::BinaryExpression},
    {"assignment_expression", T::AssignmentExpression},
    {"augmented_assignment_expression", T::AugmentedAssignmentExpression},
    {"ternary_expression", T::TernaryExpression}, {"sequence_expression", T::SequenceExpression},
    {"call_expression", T::CallExpression}, {"arguments", T::Arguments}, {"new_expression", T::NewExpression},
    {"member_expression", T::MemberExpression}, {"subscript_expression", T::SubscriptExpression},
    {"parenthesized_expression", T::ParenthesizedExpression}, {"await_expression", T::AwaitExpression},
    {"yield_expression", T::YieldExpression}, {"as_expression", T::AsExpression},
    {"satisfies_expression", T::SatisfiesExpression}, {"non_null_expression", T::NonNullExpression},
    {"instantiation_expression", T::InstantiationExpression}, {"type_assertion", T::TypeAssertion},
    {"meta_property", T::MetaProperty}, {"import", T::Import}, {"object_pattern", T::ObjectPattern},
    {"array_pattern", T::ArrayPattern}, {"pair_pattern", T::PairPattern},
    {"object_assignment_pattern", T::ObjectAssignmentPattern}, {"assignment_pattern", T::AssignmentPattern},
    {"rest_pattern", T::RestPattern}, {"nested_identifier", T::NestedIdentifier}, {"decorator", T::Decorator},
    {"jsx_element", T::JsxElement}, {"jsx_self_closing_element", T::JsxSelfClosingElement},
    {"jsx_opening_element", T::JsxOpeningElement}, {"jsx_closing_element", T::JsxClosingElement},
    {"jsx_expression", T::JsxExpression}, {"jsx_attribute", T::JsxAttribute},
    {"jsx_namespace_name", T::JsxNamespaceName}, {"jsx_text", T::JsxText},
    {"html_character_reference", T::HtmlCharacterReference},
};

// The roles a child can have within its parent. `None` covers children without a field as well as
// fields that have no row in the table below.
enum class F : uint8_t {
    None, Alias, Alternative, Argument, Arguments, Attribute, Body, CloseTag, Condition, Consequence,
    Constructor, Declaration, Finalizer, Function, Handler, Increment, Index, Initializer, Key, Kind, Label,
    Left, Name, Object, OpenTag, Operator, Parameter, Parameters, Pattern, Property, Right, Source, Value,
    Count,
};

// Matched by exact name, like the kinds above; a grammar field without a row is read as `F::None`.
constexpr std::pair<const char*, F> GRAMMAR_FIELDS[] = {
    {"alias", F::Alias}, {"alternative", F::Alternative}, {"argument", F::Argument},
    {"arguments", F::Arguments}, {"attribute", F::Attribute}, {"body", F::Body}, {"close_tag", F::CloseTag},
    {"condition", F::Condition}, {"consequence", F::Consequence}, {"constructor", F::Constructor},
    {"declaration", F::Declaration}, {"finalizer", F::Finalizer}, {"function", F::Function},
    {"handler", F::Handler}, {"increment", F::Increment}, {"index", F::Index},
    {"initializer", F::Initializer}, {"key", F::Key}, {"kind", F::Kind}, {"label", F::Label},
    {"left", F::Left}, {"name", F::Name}, {"object", F::Object}, {"open_tag", F::OpenTag},
    {"operator", F::Operator}, {"parameter", F::Parameter}, {"parameters", F::Parameters},
    {"pattern", F::Pattern}, {"property", F::Property}, {"right", F::Right}, {"source", F::Source},
    {"value", F::Value},
};

// Symbol and field ids of the compiled grammar mapped to the kinds above, once per process.
struct Grammar {
    // Set before the constructor body runs, which needs it to size and fill both tables.
    const TSLanguage* language = tree_sitter_tsx();
    std::vector<T> symbols;
    std::vector<F> fields;

    // Error nodes carry a symbol id outside the language's own range, so they are told apart
    // before the table is indexed.
    T kind_of(TSNode n) const {
        TSSymbol s = ts_node_symbol(n);
        if (s == static_cast<TSSymbol>(-1)) return T::Error;
        return s < symbols.size() ? symbols[s] : T::Other;
    }

    Grammar() {
        uint32_t count = ts_language_symbol_count(language);
        symbols.assign(count, T::Other);
        for (uint32_t id = 0; id < count; ++id) {
            // Keyword and punctuation tokens are skipped because some share their name with a real
            // node: the token `class` would otherwise be taken for a class expression.
            if (ts_language_symbol_type(language, static_cast<TSSymbol>(id)) != TSSymbolTypeRegular) continue;
            const char* name = ts_language_symbol_name(language, static_cast<TSSymbol>(id));
            // The scan fills every id with a matching name, since one name may belong to several
            // symbol ids. The cost is paid once, and `kind_of` is then a plain index.
            for (const auto& k : GRAMMAR_KINDS)
                if (std::strcmp(k.name, name) == 0) symbols[id] = k.kind;
        }
        uint32_t field_count = ts_language_field_count(language);
        // Field ids start at 1 and tree-sitter reports 0 for a child without a field, so slot 0
        // exists and stays `None`.
        fields.assign(field_count + 1, F::None);
        for (uint32_t id = 1; id <= field_count; ++id) {
            const char* name = ts_language_field_name_for_id(language, static_cast<TSFieldId>(id));
            if (name == nullptr) continue;
            for (const auto& [field_name, field] : GRAMMAR_FIELDS)
                if (std::strcmp(field_name, name) == 0) fields[id] = field;
        }
    }
};

constexpr TSSymbol ERROR_SYMBOL = static_cast<TSSymbol>(-1);

// Never destroyed: a conversion cut short only by its bounds may still be parsing on its own thread while
// the program's exit handlers run.
const Grammar& grammar() {
    // The static initialisation runs once even when several threads parse their first file at the
    // same time.
    static const Grammar& instance = *new Grammar();
    return instance;
}

// A child as the cursor saw it. The field is recorded here because it belongs to the place in the
// parent and cannot be asked of the node alone. `named` is false for keywords and punctuation.
struct Child {
    TSNode node;
    T kind;
    F field;
    bool named;
};

// Gives -1 for a character that is not a hex digit, which `cook` uses to detect a broken escape.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// UTF-16 code units from escapes, joined into scalar values; a surrogate without its partner is kept as a
// lone surrogate, in the evaluator's three-byte form.
struct Utf16Joiner {
    std::string& out;
    // A high surrogate waiting for its partner. Zero can mean "none" because surrogates start at
    // 0xD800.
    uint32_t high = 0;

    // Writes out a waiting high surrogate that found no partner. It has to run before anything
    // else is appended to `out`, or the surrogate would land behind later text.
    void flush() {
        if (high != 0) append_character(out, high);
        high = 0;
    }
    void unit(uint32_t u) {
        if (u >= 0xD800 && u <= 0xDBFF) {
            flush();
            high = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            // The pair 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one
            // character. A low surrogate with nothing waiting is written alone.
            if (high != 0) {
                append_character(out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
                high = 0;
            } else {
                append_character(out, u);
            }
        } else {
            scalar(u);
        }
    }
    // For a value that is a whole character already and cannot join with what came before.
    void scalar(uint32_t c) {
        flush();
        append_character(out, c);
    }
};

// Whether a string's text ends with the quote it starts with: a string the parser's recovery closed
// without its quote is unreadable, not one character shorter. In a string literal that quote must not be
// escaped; in a JSX attribute a backslash escapes nothing (`escapes` false).
bool quoted(std::string_view raw, bool escapes) {
    if (raw.size() < 2 || (raw.front() != '"' && raw.front() != '\'') || raw.back() != raw.front()) return false;
    // Counts the backslashes just before the closing quote. One in 'a\' escapes the quote, so the
    // string is unclosed; two in 'a\\' are an escaped backslash and the quote is real. The bound
    // keeps the count away from the opening quote.
    size_t slashes = 0;
    while (escapes && slashes + 2 < raw.size() && raw[raw.size() - 2 - slashes] == '\\') ++slashes;
    return slashes % 2 == 0;
}

// The cooked value of a string literal's or template part's raw text (ECMA-262 §12.9.4, §12.9.6). A
// template part with an escape that templates forbid sets `invalid`.
std::string cook(std::string_view raw, bool in_template, bool& invalid) {
    std::string out;
    out.reserve(raw.size());
    Utf16Joiner join{out};
    invalid = false;
    size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        if (c != '\\') {
            join.flush();
            // Templates read CR and CRLF as a single line feed; string literals have no such rule
            // here.
            if (in_template && c == '\r') {
                out += '\n';
                i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        // A backslash with nothing behind it is dropped.
        if (i + 1 >= raw.size()) {
            ++i;
            continue;
        }
        char e = raw[i + 1];
        // From here on `i` stands after the escape's letter, and each case moves it past just the
        // extra characters it uses.
        i += 2;
        switch (e) {
        case 'n': join.scalar('\n'); break;
        case 't': join.scalar('\t'); break;
        case 'r': join.scalar('\r'); break;
        case 'b': join.scalar('\b'); break;
        case 'f': join.scalar('\f'); break;
        case 'v': join.scalar('\v'); break;
        // A backslash before a line end joins the two lines and adds nothing. CRLF counts as one
        // line end, so its line feed is skipped as well.
        case '\r':
            if (i < raw.size() && raw[i] == '\n') ++i;
            break;
        case '\n': break;
        case 'x': {
            int h1 = i < raw.size() ? hex_digit(raw[i]) : -1;
            int h2 = i + 1 < raw.size() ? hex_digit(raw[i + 1]) : -1;
            // In a template this ends the cooking. In a string the broken escape adds nothing, and
            // the characters after "\x" are read as ordinary text.
            if (h1 < 0 || h2 < 0) {
                invalid = true;
                break;
            }
            join.scalar(static_cast<uint32_t>(h1 * 16 + h2));
            i += 2;
            break;
        }
        case 'u': {
            uint32_t value = 0;
            if (i < raw.size() && raw[i] == '{') {
                size_t j = i + 1;
                bool ok = j < raw.size() && raw[j] != '}';
                while (ok && j < raw.size() && raw[j] != '}') {
                    int d = hex_digit(raw[j]);
                    // The size test comes before the multiplication, so `value` is at most
                    // 0x10FFFF when it is shifted and cannot overflow however many digits follow.
                    if (d < 0 || value > 0x10FFFF) ok = false;
                    else value = value * 16 + static_cast<uint32_t>(d);
                    ++j;
                }
                if (!ok || j >= raw.size() || value > 0x10FFFF) {
                    invalid = true;
                    break;
                }
                i = j + 1;
            } else {
                // Fewer than four characters are left, so the loop below would read past the end.
                if (i + 4 > raw.size()) {
                    invalid = true;
                    break;
                }
                for (size_t k = 0; k < 4; ++k) {
                    int d = hex_digit(raw[i + k]);
                    if (d < 0) {
                        invalid = true;
                        break;
                    }
                    value = value * 16 + static_cast<uint32_t>(d);
                }
                if (invalid) break;
                i += 4;
            }
            // Goes through `unit` in both notations, so surrogate halves written as escapes can
            // still form a pair.
            join.unit(value);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                // \0 is the null character unless another digit follows. "\08" therefore does not
                // take this path, and a template rejects it.
                bool next_digit = i < raw.size() && raw[i] >= '0' && raw[i] <= '9';
                if (e == '0' && !next_digit) {
                    join.scalar(0);
                    break;
                }
                if (in_template) {
                    invalid = true;
                    break;
                }
                // Legacy octal escapes (ECMA-262 §B.1.2): up to three digits, at most \377.
                uint32_t value = static_cast<uint32_t>(e - '0');
                // A first digit up to 3 allows two more, a larger one just one, which keeps the
                // value at 255 or less. \101 is 1*64 + 0*8 + 1 = 65, "A"; \400 is read as \40, a
                // space, followed by "0".
                size_t max_digits = e <= '3' ? 2 : 1;
                for (size_t k = 0; k < max_digits && i < raw.size() && raw[i] >= '0' && raw[i] <= '7'; ++k, ++i)
                    value = value * 8 + static_cast<uint32_t>(raw[i] - '0');
                join.scalar(value);
            } else if ((e == '8' || e == '9') && in_template) {
                invalid = true;
            } else if (static_cast<unsigned char>(e) == 0xE2 && i + 1 < raw.size() &&
                       static_cast<unsigned char>(raw[i]) == 0x80 &&
                       (static_cast<unsigned char>(raw[i + 1]) == 0xA8 ||
                        static_cast<unsigned char>(raw[i + 1]) == 0xA9)) {
                i += 2;  // a line continuation over U+2028 or U+2029
            } else {
                // Any other escaped character stands for itself. Of a multi-byte character just
                // the first byte is handled here; the remaining bytes have no backslash before
                // them and are copied on the next turns.
                join.flush();
                out += e;
            }
        }
        // A template part with a forbidden escape has no cooked value at all, so what was built so
        // far is thrown away.
        if (invalid && in_template) return {};
    }
    // The text may end in a high surrogate that is still waiting.
    join.flush();
    return out;
}

// A numeric literal's value (ECMA-262 §12.9.3): separators dropped, hex, octal, binary and legacy octal.
double number_value(std::string_view raw) {
    std::string digits;
    digits.reserve(raw.size());
    for (char c : raw)
        if (c != '_') digits += c;
    // Adds up the digits in floating point, so a long literal loses precision instead of wrapping
    // round.
    auto radix = [&](size_t skip, int base) {
        double value = 0;
        for (size_t i = skip; i < digits.size(); ++i) value = value * base + hex_digit(digits[i]);
        return value;
    };
    if (digits.size() > 2 && digits[0] == '0') {
        char p = digits[1];
        if (p == 'x' || p == 'X') {
            double value = 0;
            // `from_chars` expects hex digits without the "0x" and rounds correctly. When it
            // reports a failure, such as a value beyond the range of a double, the digit sum is
            // used instead.
            auto r = std::from_chars(digits.data() + 2, digits.data() + digits.size(), value, std::chars_format::hex);
            return r.ec == std::errc() ? value : radix(2, 16);
        }
        if (p == 'o' || p == 'O') return radix(2, 8);
        if (p == 'b' || p == 'B') return radix(2, 2);
    }
    // A leading zero followed by octal digits alone is legacy octal: 017 is 15. A digit 8 or 9
    // makes the number decimal, so 089 is 89, and a dot or exponent also leads to the decimal
    // path.
    if (digits.size() > 1 && digits[0] == '0' && digits.find_first_not_of("01234567") == std::string::npos)
        return radix(1, 8);
    double value = 0;
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    std::string padded;
    // A literal may end in its dot; "5." is handed on as "5.0".
    if (!digits.empty() && digits.back() == '.') {
        padded = digits + "0";
        begin = padded.data();
        end = begin + padded.size();
    }
    // `from_chars` leaves `value` untouched when the number is out of range, so the sign of the
    // exponent decides: 1e-400 becomes 0 and 1e400 becomes infinity.
    if (std::from_chars(begin, end, value).ec == std::errc::result_out_of_range) {
        size_t e = digits.find_first_of("eE");
        bool tiny = e != std::string::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        return tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return value;
}

}  // namespace

std::string_view kind_name(Kind kind) { return KIND_NAMES[static_cast<int>(kind)]; }
std::string_view op_text(Op op) { return OP_TEXTS[static_cast<int>(op)]; }

uint32_t grammar_abi_version() { return ts_language_version(grammar().language); }

// Storage for everything a node points to. Deques are used because adding at the end does not move
// existing elements, so node pointers, spans and string views stay valid while the tree grows.
struct Syntax::Arena {
    std::deque<Node> nodes;
    std::deque<std::string> strings;
    std::deque<std::vector<const Node*>> lists;
};

// Constructor and destructor are defined here because `Arena` is a complete type just in this
// file, and the owning pointer needs that to delete it.
Syntax::Syntax() : arena_(std::make_unique<Arena>()) {}
Syntax::~Syntax() = default;

// Lowers one tree-sitter tree into the syntax's arena.
class Lowering {
public:
    // `src_` views the text held by `syntax`, so `source_` must be in its final place before a
    // `Lowering` is made and must not change afterwards.
    Lowering(Syntax& syntax, const Grammar& g) : syntax_(syntax), g_(g), src_(syntax.source_) {}
    ~Lowering() {
        // The cursor is created by the first `children` call, so there may be none to delete.
        if (cursor_live_) ts_tree_cursor_delete(&cursor_);
    }

    const Node* program(TSNode root) {
        Node* n = make(Kind::Program, root);
        std::vector<const Node*> body;
        // Unnamed children at the top level are punctuation. Errors, comments and the hash-bang
        // line are dropped by `push_statement`.
        for (const Child& c : children(root))
            if (c.named) push_statement(body, c);
        n->list = list(body);
        return n;
    }

    // The walk does not stop when the limit is passed: it puts an `Invalid` node there and goes
    // on. `parse` has to ask here afterwards and discard the tree.
    bool too_deep() const { return too_deep_line_ != 0; }
    uint32_t too_deep_line() const { return too_deep_line_; }

private:
    Syntax& syntax_;
    const Grammar& g_;
    std::string_view src_;
    // One cursor serves every `children` call and is reset each time, which saves an allocation
    // per node. It must not be held across a recursive call.
    TSTreeCursor cursor_{};
    bool cursor_live_ = false;
    int depth_ = 0;
    uint32_t too_deep_line_ = 0;

    // Counts one level of recursion for as long as it lives. Each function that uses it must test
    // `over` straight away and return an `Invalid` node, so that deep source cannot exhaust the
    // stack.
    struct Deeper {
        Lowering& l;
        bool over;
        Deeper(Lowering& lowering, TSNode at) : l(lowering), over(++l.depth_ > max_syntax_depth) {
            // Keeps the first place where the limit was passed, for the error message. Lines start
            // at 1, so 0 can mean that it was not passed.
            if (over && l.too_deep_line_ == 0) l.too_deep_line_ = ts_node_start_point(at).row + 1;
        }
        ~Deeper() { --l.depth_; }
    };

    T kind_of(TSNode n) const { return g_.kind_of(n); }

    // Copies all children into a vector before returning. The caller can then recurse freely,
    // although the recursion resets the shared cursor.
    std::vector<Child> children(TSNode n) {
        std::vector<Child> out;
        if (!cursor_live_) {
            cursor_ = ts_tree_cursor_new(n);
            cursor_live_ = true;
        } else {
            ts_tree_cursor_reset(&cursor_, n);
        }
        if (!ts_tree_cursor_goto_first_child(&cursor_)) return out;
        do {
            TSNode c = ts_tree_cursor_current_node(&cursor_);
            TSFieldId f = ts_tree_cursor_current_field_id(&cursor_);
            out.push_back({c, kind_of(c), f < g_.fields.size() ? g_.fields[f] : F::None, ts_node_is_named(c)});
        } while (ts_tree_cursor_goto_next_sibling(&cursor_));
        return out;
    }

    // Finds a named child by its role. The pointer leads into `cs`, so that vector must outlive
    // it. Operators and keywords are unnamed and are not found here even when they carry a field,
    // which is why callers look for them in their own loops.
    static const Child* field(const std::vector<Child>& cs, F f) {
        for (const Child& c : cs)
            if (c.field == f && c.named && c.kind != T::Comment) return &c;
        return nullptr;
    }
    // The first named child that is neither a comment nor an error.
    static const Child* first_named(const std::vector<Child>& cs) {
        for (const Child& c : cs)
            if (c.named && c.kind != T::Comment && c.kind != T::Error) return &c;
        return nullptr;
    }
    std::optional<Child> first_named_child(TSNode n) {
        // Returns a copy, not a pointer, because the list it looks in ends with this function.
        auto cs = children(n);
        const Child* c = first_named(cs);
        return c ? std::optional<Child>(*c) : std::nullopt;
    }
    // Looks at unnamed direct children, so a variable called `type` or a string containing
    // "default" is not mistaken for the keyword.
    bool has_token(const std::vector<Child>& cs, std::string_view token) const {
        for (const Child& c : cs)
            if (!c.named && text(c.node) == token) return true;
        return false;
    }

    std::string_view text(TSNode n) const {
        // Offsets are bytes of the UTF-8 source, which is why they can index `src_` directly.
        uint32_t b = ts_node_start_byte(n), e = ts_node_end_byte(n);
        return src_.substr(b, e - b);
    }

    Node* make(Kind kind, TSNode at) {
        Node& n = syntax_.arena_->nodes.emplace_back();
        n.kind = kind;
        // tree-sitter counts rows and columns from zero and nodes count from one. The column is
        // measured in bytes, not characters.
        TSPoint p = ts_node_start_point(at);
        n.line = p.row + 1;
        n.column = p.column + 1;
        return &n;
    }
    std::span<const Node* const> list(const std::vector<const Node*>& items) {
        // An empty list takes no storage. Others are copied into the arena, since the caller's
        // vector is gone by the time the span is read.
        if (items.empty()) return {};
        auto& stored = syntax_.arena_->lists.emplace_back(items);
        return {stored.data(), stored.size()};
    }
    // For text that differs from the source, such as cooked strings. The view returned refers to
    // the stored copy, not to the argument.
    std::string_view keep(std::string s) { return syntax_.arena_->strings.emplace_back(std::move(s)); }

    Node* identifier(TSNode n, Kind kind = Kind::Identifier) {
        Node* id = make(kind, n);
        // The name is a view into the source and is not copied.
        id->str = text(n);
        return id;
    }
    // Holds the place and position of something that could not be read, so the parent keeps its
    // shape and readable siblings survive.
    Node* invalid(TSNode n) { return make(Kind::Invalid, n); }

    // ---- Statements ----

    void push_statement(std::vector<const Node*>& body, const Child& c) {
        if (c.kind == T::Comment || c.kind == T::HashBang || c.kind == T::Error) return;
        // `statement` gives null for an error node, which leaves no trace in the body.
        if (const Node* s = statement(c.node)) body.push_back(s);
    }

    // With `only` set, children in other roles are passed over. A switch case needs this, as its
    // test expression is a sibling of its statements.
    std::span<const Node* const> statements(const std::vector<Child>& cs, F only = F::None) {
        std::vector<const Node*> body;
        for (const Child& c : cs)
            if (c.named && (only == F::None || c.field == only)) push_statement(body, c);
        return list(body);
    }

    const Node* block(TSNode n) {
        Node* b = make(Kind::BlockStatement, n);
        b->list = statements(children(n));
        return b;
    }

    // Null stands for a part that is absent, such as a missing else branch.
    const Node* statement_or_null(const Child* c) { return c ? statement(c->node) : nullptr; }

    // Lowers one statement. The slots `a` to `d` mean something different for each kind, and a
    // slot stays null when the source leaves that part out.
    const Node* statement(TSNode n) {
        Deeper deeper(*this, n);
        if (deeper.over) return invalid(n);
        T kind = kind_of(n);
        switch (kind) {
        case T::ExpressionStatement: {
            auto cs = children(n);
            Node* s = make(Kind::ExpressionStatement, n);
            const Child* e = first_named(cs);
            // A statement without a readable expression still gets an `Invalid` child, so `a` is
            // set here.
            s->a = e ? expression(e->node) : invalid(n);
            return s;
        }
        case T::StatementBlock: return block(n);
        case T::EmptyStatement: return make(Kind::EmptyStatement, n);
        case T::DebuggerStatement: return make(Kind::DebuggerStatement, n);
        case T::WithStatement: {
            auto cs = children(n);
            Node* s = make(Kind::WithStatement, n);
            s->a = optional_expression(field(cs, F::Object));
            s->b = statement_or_null(field(cs, F::Body));
            return s;
        }
        case T::ReturnStatement:
        case T::ThrowStatement: {
            auto cs = children(n);
            Node* s = make(kind == T::ReturnStatement ? Kind::ReturnStatement : Kind::ThrowStatement, n);
            // A bare `return` has no expression and leaves `a` null.
            s->a = optional_expression(first_named(cs));
            return s;
        }
        case T::BreakStatement:
        case T::ContinueStatement: {
            auto cs = children(n);
            Node* s = make(kind == T::BreakStatement ? Kind::BreakStatement : Kind::ContinueStatement, n);
            if (const Child* l = field(cs, F::Label)) s->str = text(l->node);
            return s;
        }
        case T::LabeledStatement: {
            auto cs = children(n);
            Node* s = make(Kind::LabeledStatement, n);
            if (const Child* l = field(cs, F::Label)) s->str = text(l->node);
            s->a = statement_or_null(field(cs, F::Body));
            return s;
        }
        case T::IfStatement: {
            auto cs = children(n);
            Node* s = make(Kind::IfStatement, n);
            s->a = optional_expression(field(cs, F::Condition));
            s->b = statement_or_null(field(cs, F::Consequence));
            // The alternative is an else clause wrapped around the real statement; the wrapper is
            // dropped, so `else if` gives an `IfStatement` directly in `c`.
            if (const Child* e = field(cs, F::Alternative)) s->c = statement_or_null(first_named(children(e->node)));
            return s;
        }
        case T::SwitchStatement: return switch_statement(n);
        case T::TryStatement: {
            auto cs = children(n);
            Node* s = make(Kind::TryStatement, n);
            // `a` is the block, `b` the catch clause and `c` the finally block. In `catch { }`
            // without a parameter the clause's own `a` stays null.
            if (const Child* b = field(cs, F::Body)) s->a = block(b->node);
            if (const Child* h = field(cs, F::Handler)) {
                auto hs = children(h->node);
                Node* clause = make(Kind::CatchClause, h->node);
                if (const Child* p = field(hs, F::Parameter)) clause->a = pattern(p->node);
                if (const Child* b = field(hs, F::Body)) clause->b = block(b->node);
                s->b = clause;
            }
            if (const Child* f = field(cs, F::Finalizer)) {
                auto fs = children(f->node);
                if (const Child* b = field(fs, F::Body)) s->c = block(b->node);
            }
            return s;
        }
        case T::WhileStatement: {
            auto cs = children(n);
            Node* s = make(Kind::WhileStatement, n);
            s->a = optional_expression(field(cs, F::Condition));
            s->b = statement_or_null(field(cs, F::Body));
            return s;
        }
        case T::DoStatement: {
            auto cs = children(n);
            Node* s = make(Kind::DoWhileStatement, n);
            // Body in `a` and condition in `b`, following source order; a while statement has them
            // the other way round.
            s->a = statement_or_null(field(cs, F::Body));
            s->b = optional_expression(field(cs, F::Condition));
            return s;
        }
        case T::ForStatement: return for_statement(n);
        case T::ForInStatement: return for_in_statement(n);
        case T::LexicalDeclaration:
        case T::VariableDeclaration: return variable_declaration(n);
        case T::FunctionDeclaration:
        case T::GeneratorFunctionDeclaration:
        // A signature without a body takes the same path as a function and ends up with a null
        // `b`.
        case T::FunctionSignature: return function(n, Kind::FunctionDeclaration);
        case T::ClassDeclaration:
        case T::AbstractClassDeclaration: return class_node(n, Kind::ClassDeclaration);
        case T::EnumDeclaration: return enum_declaration(n);
        case T::TypeAliasDeclaration:
        case T::InterfaceDeclaration: {
            auto cs = children(n);
            Node* s = make(kind == T::TypeAliasDeclaration ? Kind::TSTypeAliasDeclaration
                                                           : Kind::TSInterfaceDeclaration, n);
            // Just the name is kept; the type itself is not lowered.
            if (const Child* name = field(cs, F::Name)) s->a = identifier(name->node);
            return s;
        }
        case T::InternalModule:
        case T::Module: {
            auto cs = children(n);
            Node* s = make(Kind::TSModuleDeclaration, n);
            // The name can be an identifier or a string, as in `module "x"`, so it goes through
            // `expression`. The module's body is not lowered.
            if (const Child* name = field(cs, F::Name)) s->a = expression(name->node);
            return s;
        }
        case T::AmbientDeclaration: {
            auto cs = children(n);
            const Child* inner = first_named(cs);
            // `declare global { }` has no name to keep and becomes a bare module declaration.
            // Other ambient forms are replaced by the declaration inside, so `declare const x` is
            // an ordinary variable declaration without a value.
            if (inner == nullptr || has_token(cs, "global")) return make(Kind::TSModuleDeclaration, n);
            return statement(inner->node);
        }
        case T::ImportStatement: return import_statement(n);
        case T::ExportStatement: return export_statement(n);
        // Null and not `Invalid`: `push_statement` then leaves the error out of the list.
        case T::Error: return nullptr;
        default: {
            // An expression in statement position after error recovery.
            Node* s = make(Kind::ExpressionStatement, n);
            s->a = expression(n);
            return s;
        }
        }
    }

    const Node* switch_statement(TSNode n) {
        auto cs = children(n);
        Node* s = make(Kind::SwitchStatement, n);
        s->a = optional_expression(field(cs, F::Value));
        std::vector<const Node*> cases;
        if (const Child* body = field(cs, F::Body)) {
            for (const Child& c : children(body->node)) {
                // Passes over braces, comments and error nodes, which are children of the body
                // too.
                if (c.kind != T::SwitchCase && c.kind != T::SwitchDefault) continue;
                auto ccs = children(c.node);
                Node* k = make(Kind::SwitchCase, c.node);
                // The default clause has no value, and its null `a` is what marks it.
                if (c.kind == T::SwitchCase) k->a = optional_expression(field(ccs, F::Value));
                k->list = statements(ccs, F::Body);
                cases.push_back(k);
            }
        }
        s->list = list(cases);
        return s;
    }

    const Node* for_statement(TSNode n) {
        auto cs = children(n);
        Node* s = make(Kind::ForStatement, n);
        // The grammar puts an empty statement where `for (;;)` leaves a part out. It is not
        // lowered, so the slot stays null.
        if (const Child* init = field(cs, F::Initializer)) {
            if (init->kind == T::LexicalDeclaration || init->kind == T::VariableDeclaration)
                s->a = variable_declaration(init->node);
            else if (init->kind != T::EmptyStatement)
                s->a = expression(init->node);
        }
        if (const Child* test = field(cs, F::Condition)) {
            // The condition can come wrapped in an expression statement, because it ends in a
            // semicolon; the wrapper is removed so that `b` is the expression itself.
            if (test->kind == T::ExpressionStatement) {
                if (std::optional<Child> e = first_named_child(test->node)) s->b = expression(e->node);
            } else if (test->kind != T::EmptyStatement) {
                s->b = expression(test->node);
            }
        }
        if (const Child* update = field(cs, F::Increment)) s->c = expression(update->node);
        s->d = statement_or_null(field(cs, F::Body));
        return s;
    }

    const Node* for_in_statement(TSNode n) {
        auto cs = children(n);
        const Child* op = nullptr;
        const Child* kind = nullptr;
        // Both are unnamed tokens, which `field` does not return.
        for (const Child& c : cs) {
            if (c.field == F::Operator) op = &c;
            if (c.field == F::Kind) kind = &c;
        }
        bool of = op && text(op->node) == "of";
        Node* s = make(of ? Kind::ForOfStatement : Kind::ForInStatement, n);
        if (has_token(cs, "await")) s->flags |= flag::is_await;
        const Child* left = field(cs, F::Left);
        // With a keyword, as in `for (const x of xs)`, the left side is built as a full
        // declaration with one declarator, the same shape that `variable_declaration` gives.
        // Without one it is an existing target, such as `for (x of xs)`, and stays a plain
        // pattern.
        if (kind != nullptr) {
            Node* decl = make(Kind::VariableDeclaration, kind->node);
            std::string_view k = text(kind->node);
            // A keyword other than `var` or `let` counts as const.
            decl->sub = static_cast<uint8_t>(k == "var" ? DeclKind::Var : k == "let" ? DeclKind::Let : DeclKind::Const);
            Node* d = make(Kind::VariableDeclarator, left ? left->node : n);
            d->a = left ? pattern(left->node) : invalid(n);
            // The old form `for (var i = 0 in o)` carries a start value.
            if (const Child* v = field(cs, F::Value)) d->b = expression(v->node);
            decl->list = list({d});
            s->a = decl;
        } else {
            s->a = left ? pattern(left->node) : invalid(n);
        }
        s->b = optional_expression(field(cs, F::Right));
        s->c = statement_or_null(field(cs, F::Body));
        return s;
    }

    const Node* variable_declaration(TSNode n) {
        auto cs = children(n);
        Node* s = make(Kind::VariableDeclaration, n);
        // `var` is the starting value, so just the other two keywords need to be looked for.
        DeclKind kind = DeclKind::Var;
        for (const Child& c : cs) {
            if (c.named) continue;
            std::string_view t = text(c.node);
            if (t == "let") kind = DeclKind::Let;
            if (t == "const") kind = DeclKind::Const;
        }
        s->sub = static_cast<uint8_t>(kind);
        std::vector<const Node*> declarators;
        for (const Child& c : cs) {
            if (c.kind != T::VariableDeclarator) continue;
            auto ds = children(c.node);
            Node* d = make(Kind::VariableDeclarator, c.node);
            const Child* name = field(ds, F::Name);
            // The name may be a destructuring pattern, so it goes through `pattern`. A declarator
            // without a value leaves `b` null.
            d->a = name ? pattern(name->node) : invalid(c.node);
            d->b = optional_expression(field(ds, F::Value));
            declarators.push_back(d);
        }
        s->list = list(declarators);
        return s;
    }

    // Serves declarations, expressions, arrows and methods alike; `kind` is the result's kind,
    // while the modifiers are read from the grammar node. `a` is the name, `list` the parameters
    // and `b` the body.
    Node* function(TSNode n, Kind kind) {
        auto cs = children(n);
        Node* f = make(kind, n);
        T t = kind_of(n);
        if (has_token(cs, "async")) f->flags |= flag::async;
        // Generators have their own grammar kinds, but a method is marked by the "*" token alone,
        // so both are checked.
        if (t == T::GeneratorFunctionDeclaration || t == T::GeneratorFunction || has_token(cs, "*"))
            f->flags |= flag::generator;
        if (const Child* name = field(cs, F::Name)) f->a = identifier(name->node);
        // An arrow such as `x => x` has one bare identifier in place of a parameter list.
        if (const Child* single = field(cs, F::Parameter)) {
            f->list = list({identifier(single->node)});
        } else if (const Child* params = field(cs, F::Parameters)) {
            f->list = parameters(params->node);
        }
        if (const Child* body = field(cs, F::Body)) {
            if (body->kind == T::StatementBlock) {
                f->b = block(body->node);
            } else {
                // The body of `x => x + 1` is an expression; the flag tells it from a block, since
                // both are kept in `b`.
                f->b = expression(body->node);
                f->flags |= flag::expression;
            }
        }
        return f;
    }

    std::span<const Node* const> parameters(TSNode n) {
        std::vector<const Node*> out;
        for (const Child& c : children(n)) {
            if (c.kind != T::RequiredParameter && c.kind != T::OptionalParameter) continue;
            auto ps = children(c.node);
            const Child* p = field(ps, F::Pattern);
            if (p == nullptr) continue;
            // A TypeScript `this` parameter is kept as an identifier with that text, not as a
            // `ThisExpression`, so it still takes its place in the list.
            const Node* target = p->kind == T::This ? identifier(p->node) : pattern(p->node);
            // `(x = 1)` becomes an `AssignmentPattern` with the target in `a` and the default in
            // `b`. Type annotations and modifiers are not looked at.
            if (const Child* v = field(ps, F::Value)) {
                Node* withDefault = make(Kind::AssignmentPattern, c.node);
                withDefault->a = target;
                withDefault->b = expression(v->node);
                target = withDefault;
            }
            out.push_back(target);
        }
        return list(out);
    }

    Node* class_node(TSNode n, Kind kind) {
        // Keeps the name alone; members and the base class are not lowered. An anonymous class has
        // a null `a`.
        auto cs = children(n);
        Node* c = make(kind, n);
        if (const Child* name = field(cs, F::Name)) c->a = identifier(name->node);
        return c;
    }

    const Node* enum_declaration(TSNode n) {
        auto cs = children(n);
        Node* e = make(Kind::TSEnumDeclaration, n);
        if (const Child* name = field(cs, F::Name)) e->a = identifier(name->node);
        std::vector<const Node*> members;
        if (const Child* body = field(cs, F::Body)) {
            for (const Child& c : children(body->node)) {
                if (!c.named || c.kind == T::Comment || c.kind == T::Error) continue;
                Node* m = make(Kind::TSEnumMember, c.node);
                // `A = 1` comes as an assignment node with name and value. A plain `A` is the key
                // itself, and its `b` stays null.
                if (c.kind == T::EnumAssignment) {
                    auto ms = children(c.node);
                    if (const Child* key = field(ms, F::Name)) m->a = property_key(*key);
                    m->b = optional_expression(field(ms, F::Value));
                } else {
                    m->a = property_key(c);
                }
                members.push_back(m);
            }
        }
        e->list = list(members);
        return e;
    }

    Node* string_literal(TSNode n) {
        std::string_view raw = text(n);
        // Checked on the raw text, because error recovery can produce a string node that lacks its
        // closing quote.
        if (!quoted(raw, true)) return invalid(n);
        Node* lit = make(Kind::Literal, n);
        lit->sub = static_cast<uint8_t>(LiteralKind::String);
        raw = raw.substr(1, raw.size() - 2);
        // Without a backslash the text between the quotes is already the value and can be viewed
        // in place. With one it has to be cooked into a copy that the arena keeps.
        if (raw.find('\\') == std::string_view::npos) {
            lit->str = raw;
        } else {
            bool bad = false;
            lit->str = keep(cook(raw, false, bad));
        }
        return lit;
    }

    const Node* import_statement(TSNode n) {
        auto cs = children(n);
        // `import x = require("y")` is looked for first, as it has neither the clause nor the
        // specifiers that the rest of the method reads. Just the local name is kept.
        for (const Child& c : cs) {
            if (c.kind == T::ImportRequireClause) {
                Node* s = make(Kind::TSImportEqualsDeclaration, n);
                if (std::optional<Child> id = first_named_child(c.node)) s->a = identifier(id->node);
                return s;
            }
        }
        Node* s = make(Kind::ImportDeclaration, n);
        if (has_token(cs, "type") || has_token(cs, "typeof")) s->flags |= flag::type_only;
        if (const Child* source = field(cs, F::Source)) s->str = string_literal(source->node)->str;
        std::vector<const Node*> specs;
        // Every specifier has its local name in `b`. For a named import `a` is the exported name,
        // so `import d, { x as y } from "m"` gives `d` in `b`, then `x` in `a` with `y` in `b`.
        for (const Child& c : cs) {
            if (c.kind != T::ImportClause) continue;
            for (const Child& part : children(c.node)) {
                if (part.kind == T::Identifier) {
                    Node* d = make(Kind::ImportDefaultSpecifier, part.node);
                    d->b = identifier(part.node);
                    specs.push_back(d);
                } else if (part.kind == T::NamespaceImport) {
                    Node* d = make(Kind::ImportNamespaceSpecifier, part.node);
                    if (std::optional<Child> id = first_named_child(part.node)) d->b = identifier(id->node);
                    specs.push_back(d);
                } else if (part.kind == T::NamedImports) {
                    for (const Child& spec : children(part.node)) {
                        if (spec.kind != T::ImportSpecifier) continue;
                        auto ss = children(spec.node);
                        Node* d = make(Kind::ImportSpecifier, spec.node);
                        if (has_token(ss, "type") || has_token(ss, "typeof")) d->flags |= flag::type_only;
                        const Child* name = field(ss, F::Name);
                        const Child* alias = field(ss, F::Alias);
                        d->a = name ? module_name(*name) : invalid(spec.node);
                        // Without an alias both slots share one node.
                        d->b = alias ? module_name(*alias) : d->a;
                        specs.push_back(d);
                    }
                }
            }
        }
        s->list = list(specs);
        return s;
    }

    const Node* module_name(const Child& c) {
        // A module may export a name that is not an identifier, written as a string: `export { a
        // as "b-c" }`.
        if (c.kind == T::String) return string_literal(c.node);
        return identifier(c.node);
    }

    const Node* export_statement(TSNode n) {
        auto cs = children(n);
        const Child* source = field(cs, F::Source);
        // The forms are told apart by their tokens, from the most particular to the plain named
        // export, which takes whatever remains.
        if (has_token(cs, "=")) {
            Node* s = make(Kind::TSExportAssignment, n);
            s->a = optional_expression(first_named(cs));
            return s;
        }
        if (has_token(cs, "namespace") && has_token(cs, "as")) {
            Node* s = make(Kind::TSNamespaceExportDeclaration, n);
            if (const Child* id = first_named(cs)) s->a = identifier(id->node);
            return s;
        }
        for (const Child& c : cs) {
            // `export * from "m"` shows as a bare star, `export * as ns from "m"` as its own node.
            // Just the second form gets a name in `a`.
            if (c.kind == T::NamespaceExport || (!c.named && text(c.node) == "*")) {
                Node* s = make(Kind::ExportAllDeclaration, n);
                if (c.kind == T::NamespaceExport)
                    if (std::optional<Child> name = first_named_child(c.node)) s->a = module_name(*name);
                if (source) s->str = string_literal(source->node)->str;
                s->flags |= flag::has_source;
                return s;
            }
        }
        if (has_token(cs, "default")) {
            Node* s = make(Kind::ExportDefaultDeclaration, n);
            if (const Child* d = field(cs, F::Declaration)) {
                s->a = statement(d->node);
            } else if (const Child* v = field(cs, F::Value)) {
                // `export default function () {}` reaches this point as an expression, but the
                // language treats it as a declaration, so functions and classes are lowered as
                // declarations even without a name.
                if (v->kind == T::FunctionExpression || v->kind == T::GeneratorFunction)
                    s->a = function(v->node, Kind::FunctionDeclaration);
                else if (v->kind == T::Class)
                    s->a = class_node(v->node, Kind::ClassDeclaration);
                else
                    s->a = expression(v->node);
            }
            return s;
        }
        Node* s = make(Kind::ExportNamedDeclaration, n);
        if (has_token(cs, "type")) s->flags |= flag::type_only;
        if (const Child* d = field(cs, F::Declaration)) s->a = statement(d->node);
        if (source) {
            s->str = string_literal(source->node)->str;
            // Tells `export { a } from "m"` from `export { a }`, where the name refers to this
            // module.
            s->flags |= flag::has_source;
        }
        std::vector<const Node*> specs;
        for (const Child& c : cs) {
            if (c.kind != T::ExportClause) continue;
            for (const Child& spec : children(c.node)) {
                if (spec.kind != T::ExportSpecifier) continue;
                auto ss = children(spec.node);
                Node* e = make(Kind::ExportSpecifier, spec.node);
                if (has_token(ss, "type")) e->flags |= flag::type_only;
                const Child* name = field(ss, F::Name);
                const Child* alias = field(ss, F::Alias);
                e->a = name ? module_name(*name) : invalid(spec.node);
                // `a` is the name on the inside and `b` the name others see; `export { x as y }`
                // has `x` in `a`. Without an alias they are one node.
                e->b = alias ? module_name(*alias) : e->a;
                specs.push_back(e);
            }
        }
        s->list = list(specs);
        return s;
    }

    // ---- Expressions ----

    const Node* optional_expression(const Child* c) { return c ? expression(c->node) : nullptr; }

    // Lowers one expression and returns a node in every case: a kind it does not know, and nesting
    // past the limit, give `Invalid`.
    const Node* expression(TSNode n) {
        Deeper deeper(*this, n);
        if (deeper.over) return invalid(n);
        T kind = kind_of(n);
        switch (kind) {
        case T::ParenthesizedExpression: {
            auto cs = children(n);
            const Child* inner = first_named(cs);
            // Parentheses leave no node; the inner expression takes their place and keeps its own
            // position.
            return inner ? expression(inner->node) : invalid(n);
        }
        case T::Identifier:
        case T::Undefined:
        case T::PropertyIdentifier:
        case T::ShorthandPropertyIdentifier:
        case T::TypeIdentifier:
        case T::StatementIdentifier: return identifier(n);
        case T::PrivatePropertyIdentifier: {
            Node* id = make(Kind::PrivateIdentifier, n);
            // The leading "#" is cut off; the kind already says that the name is private.
            id->str = text(n).substr(1);
            return id;
        }
        case T::This: return make(Kind::ThisExpression, n);
        case T::Super: return make(Kind::Super, n);
        case T::True:
        case T::False: {
            Node* lit = make(Kind::Literal, n);
            lit->sub = static_cast<uint8_t>(LiteralKind::Bool);
            if (kind == T::True) lit->flags |= flag::value_true;
            return lit;
        }
        case T::Null: return make(Kind::Literal, n);
        case T::Number: {
            Node* lit = make(Kind::Literal, n);
            std::string_view raw = text(n);
            // "10n" keeps its digits as text, because a double cannot hold every big integer
            // exactly.
            if (!raw.empty() && raw.back() == 'n') {
                lit->sub = static_cast<uint8_t>(LiteralKind::BigInt);
                lit->str = raw.substr(0, raw.size() - 1);
            } else {
                lit->sub = static_cast<uint8_t>(LiteralKind::Number);
                lit->num = number_value(raw);
            }
            return lit;
        }
        case T::String: return string_literal(n);
        case T::Regex: {
            Node* lit = make(Kind::Literal, n);
            lit->sub = static_cast<uint8_t>(LiteralKind::RegExp);
            // The whole literal is kept, slashes and flags included.
            lit->str = text(n);
            return lit;
        }
        case T::TemplateString: return template_literal(n);
        case T::Array: {
            Node* a = make(Kind::ArrayExpression, n);
            a->list = elements(n, false);
            return a;
        }
        case T::Object: return object(n);
        case T::FunctionExpression:
        case T::GeneratorFunction: return function(n, Kind::FunctionExpression);
        case T::ArrowFunction: return function(n, Kind::ArrowFunctionExpression);
        case T::Class: return class_node(n, Kind::ClassExpression);
        case T::UnaryExpression: {
            auto cs = children(n);
            Node* u = make(Kind::UnaryExpression, n);
            for (const Child& c : cs)
                if (c.field == F::Operator) u->op = find_op(text(c.node), Op::Neg, Op::Delete);
            u->a = optional_expression(field(cs, F::Argument));
            if (u->a == nullptr) u->a = invalid(n);
            return u;
        }
        case T::UpdateExpression: {
            auto cs = children(n);
            Node* u = make(Kind::UpdateExpression, n);
            for (const Child& c : cs) {
                if (c.field != F::Operator) continue;
                u->op = text(c.node) == "++" ? Op::Inc : Op::Dec;
                // `++x` has the operator as its first child and `x++` has it after the operand;
                // the flag is the one difference between the two nodes.
                if (&c == &cs.front()) u->flags |= flag::prefix;
            }
            u->a = optional_expression(field(cs, F::Argument));
            if (u->a == nullptr) u->a = invalid(n);
            return u;
        }
        case T::BinaryExpression: {
            auto cs = children(n);
            Op op = Op::None;
            for (const Child& c : cs)
                if (c.field == F::Operator) op = find_op(text(c.node), Op::Eq, Op::Nullish);
            bool logical = op == Op::Or || op == Op::And || op == Op::Nullish;
            Node* b = make(logical ? Kind::LogicalExpression : Kind::BinaryExpression, n);
            b->op = op;
            b->a = required(field(cs, F::Left), n);
            b->b = required(field(cs, F::Right), n);
            return b;
        }
        case T::AssignmentExpression:
        case T::AugmentedAssignmentExpression: {
            auto cs = children(n);
            Node* a = make(Kind::AssignmentExpression, n);
            a->op = Op::Assign;
            if (kind == T::AugmentedAssignmentExpression)
                for (const Child& c : cs)
                    if (c.field == F::Operator) a->op = find_op(text(c.node), Op::Assign, Op::NullishAssign);
            const Child* left = field(cs, F::Left);
            // The left side goes through `pattern`, so `[a, b] = c` is read as destructuring. An
            // ordinary target such as `a.b` falls through to `expression` there.
            a->a = left ? pattern(left->node) : invalid(n);
            a->b = required(field(cs, F::Right), n);
            return a;
        }
        case T::TernaryExpression: {
            auto cs = children(n);
            Node* c = make(Kind::ConditionalExpression, n);
            c->a = required(field(cs, F::Condition), n);
            c->b = required(field(cs, F::Consequence), n);
            c->c = required(field(cs, F::Alternative), n);
            return c;
        }
        case T::SequenceExpression: {
            Node* s = make(Kind::SequenceExpression, n);
            std::vector<const Node*> items;
            // The grammar nests `a, b, c` as pairs; the helper flattens them into one list of
            // three.
            sequence_items(n, items);
            s->list = list(items);
            return s;
        }
        case T::CallExpression:
        case T::MemberExpression:
        case T::SubscriptExpression: {
            // `optional` is set when any link of the chain has `?.`. The whole chain is then
            // wrapped once, at its outer end: `a?.b.c` is one `ChainExpression` around two member
            // accesses, which marks how far a short circuit reaches.
            bool optional = false;
            const Node* e = chain_element(n, optional);
            if (!optional) return e;
            Node* chain = make(Kind::ChainExpression, n);
            chain->a = e;
            return chain;
        }
        case T::NewExpression: {
            auto cs = children(n);
            Node* e = make(Kind::NewExpression, n);
            e->a = required(field(cs, F::Constructor), n);
            // `new Foo` without parentheses is allowed and leaves the list empty.
            if (const Child* args = field(cs, F::Arguments)) e->list = elements(args->node, false);
            return e;
        }
        case T::AwaitExpression:
        case T::YieldExpression: {
            auto cs = children(n);
            Node* e = make(kind == T::AwaitExpression ? Kind::AwaitExpression : Kind::YieldExpression, n);
            // For `yield* x` the generator flag marks the delegation. A bare `yield` has a null
            // `a`.
            if (has_token(cs, "*")) e->flags |= flag::generator;
            e->a = optional_expression(first_named(cs));
            return e;
        }
        case T::AsExpression:
        case T::SatisfiesExpression:
        case T::NonNullExpression:
        case T::TypeAssertion:
        case T::InstantiationExpression: {
            auto cs = children(n);
            const Child* inner = nullptr;
            if (kind == T::InstantiationExpression) {
                inner = field(cs, F::Function);
            } else if (kind == T::TypeAssertion) {
                // In `<T>x` the type comes before the operand, so the last named child is taken.
                // In `x as T` the operand comes first.
                for (const Child& c : cs)
                    if (c.named && c.kind != T::Comment) inner = &c;
            } else {
                inner = first_named(cs);
            }
            Kind k = kind == T::AsExpression          ? Kind::TSAsExpression
                     : kind == T::SatisfiesExpression ? Kind::TSSatisfiesExpression
                     : kind == T::NonNullExpression   ? Kind::TSNonNullExpression
                     : kind == T::TypeAssertion       ? Kind::TSAsExpression
                                                      : Kind::TSInstantiationExpression;
            Node* e = make(k, n);
            e->a = inner ? expression(inner->node) : invalid(n);
            return e;
        }
        case T::MetaProperty: {
            auto cs = children(n);
            Node* m = make(Kind::MetaProperty, n);
            std::vector<TSNode> parts;
            // `new.target` and `import.meta` are split at the dot into two words, most of them
            // plain tokens that `field` would not find. With any other number of parts both slots
            // stay null.
            for (const Child& c : cs)
                if (c.kind != T::Comment && text(c.node) != ".") parts.push_back(c.node);
            if (parts.size() == 2) {
                m->a = identifier(parts[0]);
                m->b = identifier(parts[1]);
            }
            return m;
        }
        case T::JsxElement:
        case T::JsxSelfClosingElement: return jsx_element(n);
        case T::SpreadElement: {
            Node* s = make(Kind::SpreadElement, n);
            s->a = required(first_named(children(n)), n);
            return s;
        }
        case T::Import: return identifier(n);
        default: return invalid(n);
        }
    }

    // For a part the syntax demands: a missing one becomes `Invalid`, where `optional_expression`
    // would give null.
    const Node* required(const Child* c, TSNode at) { return c ? expression(c->node) : invalid(at); }

    void sequence_items(TSNode n, std::vector<const Node*>& items) {
        for (const Child& c : children(n)) {
            if (!c.named || c.kind == T::Comment) continue;
            if (c.kind == T::SequenceExpression) sequence_items(c.node, items);
            else items.push_back(expression(c.node));
        }
    }

    // Elements of an array literal, array pattern or argument list; holes are commas with nothing before.
    std::span<const Node* const> elements(TSNode n, bool as_pattern) {
        std::vector<const Node*> items;
        // True when an element has been read since the last comma. In `[a,,b]` the second comma
        // finds it false and adds a null, giving a, null, b. In `[a,]` the comma belongs to `a`,
        // so no hole follows.
        bool pending = false;
        for (const Child& c : children(n)) {
            if (!c.named) {
                if (text(c.node) == ",") {
                    if (!pending) items.push_back(nullptr);
                    pending = false;
                }
                continue;
            }
            if (c.kind == T::Comment) continue;
            if (c.kind == T::Error) {
                // An unreadable element keeps its place, so the later ones keep their index.
                items.push_back(invalid(c.node));
            } else if (as_pattern) {
                items.push_back(pattern(c.node));
            } else {
                items.push_back(expression(c.node));
            }
            pending = true;
        }
        // Calls have no holes; a null here comes from a stray comma, and dropping it leaves a
        // plain argument list.
        if (kind_of(n) == T::Arguments) std::erase(items, nullptr);
        return list(items);
    }

    // Lowers one link of a call or member chain. It recurses into the callee or object with the
    // same `optional` reference, so a `?.` at any depth reaches the caller in `expression`, which
    // adds the wrapper.
    const Node* chain_element(TSNode n, bool& optional) {
        Deeper deeper(*this, n);
        if (deeper.over) return invalid(n);
        T kind = kind_of(n);
        auto cs = children(n);
        auto object_part = [&](const Child* c) -> const Node* {
            if (c == nullptr) return invalid(n);
            if (c->kind == T::CallExpression || c->kind == T::MemberExpression || c->kind == T::SubscriptExpression)
                return chain_element(c->node, optional);
            // A parenthesised object takes this path and so gets a chain of its own. In `(a?.b).c`
            // the short circuit ends at the parenthesis, and `.c` is applied to its result.
            return expression(c->node);
        };
        // Whether this link itself has the `?.`, as opposed to one further in. The grammar may
        // show it as a plain token or as a named node, so both are accepted.
        bool here = false;
        for (const Child& c : cs)
            if ((!c.named && text(c.node) == "?.") || (c.named && ts_node_type(c.node) == std::string_view("optional_chain")))
                here = true;
        if (kind == T::CallExpression) {
            const Child* callee = field(cs, F::Function);
            const Child* args = field(cs, F::Arguments);
            // A template directly after a callee is a tagged template, which has no argument list.
            if (args && args->kind == T::TemplateString) {
                Node* t = make(Kind::TaggedTemplateExpression, n);
                t->a = object_part(callee);
                t->b = template_literal(args->node);
                return t;
            }
            if (callee && callee->kind == T::Import) {
                Node* i = make(Kind::ImportExpression, n);
                if (args) {
                    auto items = elements(args->node, false);
                    // Just the module specifier is kept; further arguments of `import()` are not.
                    if (!items.empty()) i->a = items[0];
                }
                return i;
            }
            Node* call = make(Kind::CallExpression, n);
            call->a = object_part(callee);
            if (args) call->list = elements(args->node, false);
            if (here) {
                call->flags |= flag::optional;
                optional = true;
            }
            return call;
        }
        Node* m = make(Kind::MemberExpression, n);
        m->a = object_part(field(cs, F::Object));
        if (kind == T::SubscriptExpression) {
            // Tells `a[b]` from `a.b`: `b` is an expression to evaluate in the first and a plain
            // name in the second.
            m->flags |= flag::computed;
            m->b = required(field(cs, F::Index), n);
        } else {
            const Child* p = field(cs, F::Property);
            m->b = p ? expression(p->node) : invalid(n);
        }
        if (here) {
            m->flags |= flag::optional;
            optional = true;
        }
        return m;
    }

    const Node* template_literal(TSNode n) {
        Node* t = make(Kind::TemplateLiteral, n);
        // Leaves out the backticks at both ends.
        uint32_t start = ts_node_start_byte(n) + 1;
        uint32_t end = ts_node_end_byte(n) - 1;
        std::vector<const Node*> quasis, exprs;
        // Adds the text between two substitutions. The element holds its raw form as a literal in
        // `a` and its cooked form in `str`; both are views of the source where nothing has to
        // change.
        auto quasi = [&](uint32_t from, uint32_t to, TSNode at) {
            Node* q = make(Kind::TemplateElement, at);
            std::string_view raw = to > from ? src_.substr(from, to - from) : std::string_view{};
            // The raw text, as a tag reads it (`strings.raw`): the source with its line ends as line feeds.
            Node* r = make(Kind::Literal, at);
            r->sub = static_cast<uint8_t>(LiteralKind::String);
            if (raw.find('\r') == std::string_view::npos) {
                r->str = raw;
            } else {
                std::string lf;
                for (size_t i = 0; i < raw.size(); ++i) {
                    // The CR of a CRLF is dropped, as the line feed follows; a CR on its own
                    // becomes a line feed.
                    if (raw[i] != '\r') lf += raw[i];
                    else if (i + 1 >= raw.size() || raw[i + 1] != '\n') lf += '\n';
                }
                r->str = keep(std::move(lf));
            }
            q->a = r;
            if (raw.find('\\') == std::string_view::npos && raw.find('\r') == std::string_view::npos) {
                q->str = raw;
            } else {
                bool bad = false;
                std::string cooked = cook(raw, true, bad);
                // A forbidden escape leaves the cooked text unset and raises the flag, while the
                // raw text remains for a tag function to read.
                if (bad) q->flags |= flag::invalid;
                else q->str = keep(std::move(cooked));
            }
            quasis.push_back(q);
        };
        uint32_t pos = start;
        for (const Child& c : children(n)) {
            if (c.kind != T::TemplateSubstitution) continue;
            // A text part is added before each substitution even when it is empty, and one more
            // after the last, so there is one text more than there are expressions. `${a}${b}`
            // gives three empty texts around two expressions.
            quasi(pos, ts_node_start_byte(c.node), c.node);
            std::optional<Child> e = first_named_child(c.node);
            exprs.push_back(e ? expression(e->node) : invalid(c.node));
            pos = ts_node_end_byte(c.node);
        }
        // Takes care of a literal that was cut off, where the computed end can lie before `pos`.
        quasi(pos, end > pos ? end : pos, n);
        t->list = list(quasis);
        t->list2 = list(exprs);
        return t;
    }

    const Node* property_key(const Child& c) {
        // A key's form decides its node: strings and numbers are literals, a computed key is the
        // expression in its brackets, and anything else is read as a name. Whether it was computed
        // must be flagged by the caller, as the node does not show it.
        switch (c.kind) {
        case T::String: return string_literal(c.node);
        case T::Number: return expression(c.node);
        case T::ComputedPropertyName: {
            std::optional<Child> e = first_named_child(c.node);
            return e ? expression(e->node) : invalid(c.node);
        }
        case T::PrivatePropertyIdentifier: return expression(c.node);
        default: return identifier(c.node);
        }
    }

    const Node* object(TSNode n) {
        Node* o = make(Kind::ObjectExpression, n);
        std::vector<const Node*> props;
        for (const Child& c : children(n)) {
            if (!c.named || c.kind == T::Comment) continue;
            if (c.kind == T::SpreadElement) {
                props.push_back(expression(c.node));
                continue;
            }
            Node* p = make(Kind::Property, c.node);
            if (c.kind == T::Pair) {
                auto ps = children(c.node);
                const Child* key = field(ps, F::Key);
                if (key && key->kind == T::ComputedPropertyName) p->flags |= flag::computed;
                p->a = key ? property_key(*key) : invalid(c.node);
                p->b = required(field(ps, F::Value), c.node);
            } else if (c.kind == T::ShorthandPropertyIdentifier) {
                p->flags |= flag::shorthand;
                p->a = identifier(c.node);
                // In `{ a }` the name is key and value at once, so both slots share the node.
                p->b = p->a;
            } else if (c.kind == T::MethodDefinition) {
                auto ps = children(c.node);
                const Child* key = field(ps, F::Name);
                if (key && key->kind == T::ComputedPropertyName) p->flags |= flag::computed;
                p->a = key ? property_key(*key) : invalid(c.node);
                bool getter = false, setter = false;
                // The words `get` and `set` are modifiers when they stand as tokens before the
                // name. A method that is itself called `get` has it as a named node, which the
                // loop passes over.
                for (const Child& t : ps) {
                    if (t.named) continue;
                    if (t.field == F::Name) break;
                    std::string_view word = text(t.node);
                    getter = getter || word == "get";
                    setter = setter || word == "set";
                }
                p->sub = static_cast<uint8_t>(getter ? PropKind::Get : setter ? PropKind::Set : PropKind::Init);
                if (!getter && !setter) p->flags |= flag::method;
                Node* f = function(c.node, Kind::FunctionExpression);
                // `function` took the method's name as the function's own. It is cleared because
                // it is already the property's key, and a named function expression would bind
                // that name inside its body.
                f->a = nullptr;
                p->b = f;
            } else {
                // An unreadable member still takes a place in the list, with one `Invalid` node as
                // both key and value.
                p->a = invalid(c.node);
                p->b = p->a;
            }
            props.push_back(p);
        }
        o->list = list(props);
        return o;
    }

    // ---- Patterns ----

    const Node* pattern(TSNode n) {
        // Lowers a binding or assignment target. Patterns may hold defaults and member accesses,
        // so it calls `expression` for those parts and is called from there for the left side of
        // an assignment.
        Deeper deeper(*this, n);
        if (deeper.over) return invalid(n);
        switch (kind_of(n)) {
        case T::Identifier:
        case T::Undefined:
        case T::ShorthandPropertyIdentifierPattern: return identifier(n);
        case T::ObjectPattern: {
            Node* o = make(Kind::ObjectPattern, n);
            std::vector<const Node*> props;
            for (const Child& c : children(n)) {
                if (!c.named || c.kind == T::Comment) continue;
                if (c.kind == T::RestPattern) {
                    props.push_back(pattern(c.node));
                    continue;
                }
                Node* p = make(Kind::Property, c.node);
                if (c.kind == T::PairPattern) {
                    auto ps = children(c.node);
                    const Child* key = field(ps, F::Key);
                    const Child* value = field(ps, F::Value);
                    // In `{ a: b }` the key is what is read and the value is the target it goes
                    // to, which can be a pattern again.
                    if (key && key->kind == T::ComputedPropertyName) p->flags |= flag::computed;
                    p->a = key ? property_key(*key) : invalid(c.node);
                    p->b = value ? pattern(value->node) : invalid(c.node);
                } else if (c.kind == T::ObjectAssignmentPattern) {
                    auto ps = children(c.node);
                    const Child* left = field(ps, F::Left);
                    // `{ a = 1 }` is a shorthand with a default: the key is `a`, and the value is
                    // an `AssignmentPattern` that shares this node as its target.
                    Node* d = make(Kind::AssignmentPattern, c.node);
                    d->a = left ? pattern(left->node) : invalid(c.node);
                    d->b = required(field(ps, F::Right), c.node);
                    p->flags |= flag::shorthand;
                    p->a = d->a;
                    p->b = d;
                } else {
                    p->flags |= flag::shorthand;
                    p->a = pattern(c.node);
                    p->b = p->a;
                }
                props.push_back(p);
            }
            o->list = list(props);
            return o;
        }
        case T::ArrayPattern: {
            Node* a = make(Kind::ArrayPattern, n);
            // Holes count here too: `[, b]` gives a null and then `b`.
            a->list = elements(n, true);
            return a;
        }
        case T::AssignmentPattern: {
            auto cs = children(n);
            Node* d = make(Kind::AssignmentPattern, n);
            const Child* left = field(cs, F::Left);
            d->a = left ? pattern(left->node) : invalid(n);
            d->b = required(field(cs, F::Right), n);
            return d;
        }
        case T::RestPattern: {
            Node* r = make(Kind::RestElement, n);
            std::optional<Child> inner = first_named_child(n);
            r->a = inner ? pattern(inner->node) : invalid(n);
            return r;
        }
        case T::ParenthesizedExpression: {
            // Parentheses around a target, as in `(a) = 1`, are dropped just as in expressions.
            std::optional<Child> inner = first_named_child(n);
            return inner ? pattern(inner->node) : invalid(n);
        }
        // Targets that are no patterns, such as `a.b` or `a[0]`.
        default: return expression(n);
        }
    }

    // ---- JSX ----

    const Node* jsx_name(const Child& c) {
        Deeper deeper(*this, c.node);
        if (deeper.over) return invalid(c.node);
        switch (c.kind) {
        case T::MemberExpression:
        case T::NestedIdentifier: {
            // `<a.b.c>` nests to the left: the object is the name `a.b` and the property is `c`.
            // The recursion is counted, as such a name can have any length.
            auto cs = children(c.node);
            Node* m = make(Kind::JSXMemberExpression, c.node);
            const Child* object = field(cs, F::Object);
            const Child* property = field(cs, F::Property);
            m->a = object ? jsx_name(*object) : invalid(c.node);
            m->b = property ? identifier(property->node, Kind::JSXIdentifier) : invalid(c.node);
            return m;
        }
        case T::JsxNamespaceName: {
            Node* ns = make(Kind::JSXNamespacedName, c.node);
            std::vector<TSNode> parts;
            for (const Child& p : children(c.node))
                if (p.named) parts.push_back(p.node);
            // `svg:rect` has two named parts, the namespace in `a` and the local name in `b`. With
            // any other number both stay null.
            if (parts.size() == 2) {
                ns->a = identifier(parts[0], Kind::JSXIdentifier);
                ns->b = identifier(parts[1], Kind::JSXIdentifier);
            }
            return ns;
        }
        default: return identifier(c.node, Kind::JSXIdentifier);
        }
    }

    const Node* jsx_element(TSNode n) {
        Deeper deeper(*this, n);
        if (deeper.over) return invalid(n);
        bool self_closing = kind_of(n) == T::JsxSelfClosingElement;
        // In `<a/>` the name and attributes are children of the element itself, in `<a></a>` of
        // its opening tag. `open_children` covers both, so the code below need not tell them
        // apart.
        std::vector<Child> cs = children(n);
        TSNode open = n;
        if (!self_closing) {
            const Child* o = field(cs, F::OpenTag);
            if (o == nullptr) return invalid(n);
            open = o->node;
        }
        std::vector<Child> open_children = self_closing ? cs : children(open);
        const Child* name = field(open_children, F::Name);
        // A tag without a name, `<>`, is a fragment.
        Node* e = make(name ? Kind::JSXElement : Kind::JSXFragment, n);
        if (name) e->a = jsx_name(*name);
        std::vector<const Node*> attrs;
        for (const Child& c : open_children) {
            if (c.field != F::Attribute) continue;
            if (c.kind == T::JsxAttribute) attrs.push_back(jsx_attribute(c.node));
            else if (c.kind == T::JsxExpression) {
                // `{...props}` comes as an expression container around a spread. Both wrappers are
                // removed, so `a` is the object being spread.
                Node* s = make(Kind::JSXSpreadAttribute, c.node);
                std::optional<Child> inner = first_named_child(c.node);
                s->a = inner ? (inner->kind == T::SpreadElement ? required(first_named(children(inner->node)), c.node)
                                                                : expression(inner->node))
                             : invalid(c.node);
                attrs.push_back(s);
            }
        }
        e->list = list(attrs);
        // Children start at the byte where the opening tag ends. A self-closing element has none,
        // and its `list2` stays empty.
        if (!self_closing) e->list2 = jsx_children(cs, ts_node_end_byte(open));
        return e;
    }

    // JSX text is the source between the children that are not text: the grammar splits it around
    // references and marks a bare "&" or ">" as an error, both of which JSX reads as text.
    std::span<const Node* const> jsx_children(const std::vector<Child>& cs, uint32_t start) {
        std::vector<const Node*> out;
        // First source byte not yet given to a child. The text is cut from here to the next real
        // child, so it includes anything the grammar left out or marked as an error in between.
        uint32_t pos = start;
        TSNode text_at{};
        bool have_at = false;
        // Writes the waiting text, if there is any, as a view of the source with its references
        // still undecoded. `text_at` supplies the position reported for it.
        auto flush = [&](uint32_t end) {
            if (end > pos && have_at) {
                Node* t = make(Kind::JSXText, text_at);
                t->str = src_.substr(pos, end - pos);
                out.push_back(t);
            }
            have_at = false;
        };
        for (const Child& c : cs) {
            if (c.field == F::OpenTag) continue;
            bool child = c.kind == T::JsxElement || c.kind == T::JsxSelfClosingElement || c.kind == T::JsxExpression;
            if (c.field == F::CloseTag) {
                // No text node was seen, but there may be source before the tag, such as white
                // space the grammar skipped. The tag then supplies the position.
                if (!have_at) text_at = c.node, have_at = true;
                flush(ts_node_start_byte(c.node));
                break;
            }
            // Text, references and errors are not written at once: the first one gives the
            // position, and the whole stretch is cut out when the next real child arrives.
            if (!child) {
                if (!have_at) {
                    text_at = c.node;
                    have_at = true;
                }
                continue;
            }
            if (!have_at) text_at = c.node, have_at = true;
            // The text has to be written before the child, and `pos` moved after it, to keep
            // source order. `x{y}z` gives the text "x", the container and the text "z".
            flush(ts_node_start_byte(c.node));
            if (c.kind == T::JsxExpression) out.push_back(jsx_expression(c.node));
            else out.push_back(jsx_element(c.node));
            pos = ts_node_end_byte(c.node);
        }
        return list(out);
    }

    const Node* jsx_expression(TSNode n) {
        auto cs = children(n);
        const Child* inner = first_named(cs);
        // `{}` and a container with just a comment hold no expression. The empty node keeps them
        // apart from one whose content could not be read.
        if (inner == nullptr) {
            Node* c = make(Kind::JSXExpressionContainer, n);
            c->a = make(Kind::JSXEmptyExpression, n);
            return c;
        }
        if (inner->kind == T::SpreadElement) {
            Node* s = make(Kind::JSXSpreadChild, n);
            s->a = required(first_named(children(inner->node)), n);
            return s;
        }
        Node* c = make(Kind::JSXExpressionContainer, n);
        c->a = expression(inner->node);
        return c;
    }

    const Node* jsx_attribute(TSNode n) {
        auto cs = children(n);
        Node* a = make(Kind::JSXAttribute, n);
        const Child* name = nullptr;
        const Child* value = nullptr;
        // Name and value are told apart by order: the first named child is the name and the second
        // the value.
        for (const Child& c : cs) {
            if (!c.named || c.kind == T::Comment) continue;
            if (name == nullptr) name = &c;
            else if (value == nullptr) value = &c;
        }
        a->a = name ? jsx_name(*name) : invalid(n);
        // In `<input disabled>` there is no value; the null `b` says so.
        if (value == nullptr) return a;
        if (value->kind == T::String) {
            std::string_view raw = text(value->node);
            // JSX strings have no backslash escapes, so "a\" is complete here although it would be
            // unclosed in a string literal.
            if (!quoted(raw, false)) {
                a->b = invalid(value->node);
                return a;
            }
            Node* lit = make(Kind::Literal, value->node);
            lit->sub = static_cast<uint8_t>(LiteralKind::String);
            raw = raw.substr(1, raw.size() - 2);
            // References such as &amp; are decoded in attribute strings. A text without "&" is
            // used as it stands, without a copy.
            lit->str = raw.find('&') == std::string_view::npos ? raw : keep(decode_jsx_entities(raw));
            a->b = lit;
        } else if (value->kind == T::JsxExpression) {
            a->b = jsx_expression(value->node);
        } else {
            // An element can stand directly as a value, as in `<a b=<c/>>`.
            a->b = expression(value->node);
        }
        return a;
    }
};

namespace {

// The first ERROR or MISSING node in document order.
std::optional<TSPoint> first_error(TSNode root) {
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    std::optional<TSPoint> found;
    // False after stepping back up to a parent, which was examined on the way down. Without it the
    // walk would enter the same children again and not end.
    bool descend = true;
    while (true) {
        TSNode n = ts_tree_cursor_current_node(&cursor);
        if (descend && (ts_node_symbol(n) == ERROR_SYMBOL || ts_node_is_missing(n))) {
            found = ts_node_start_point(n);
            break;
        }
        // Subtrees without an error are not entered, so the walk stays short in a large file. It
        // is a loop and not a recursion, so deep trees cost no stack.
        if (descend && ts_node_has_error(n) && ts_tree_cursor_goto_first_child(&cursor)) continue;
        if (ts_tree_cursor_goto_next_sibling(&cursor)) {
            descend = true;
            continue;
        }
        if (!ts_tree_cursor_goto_parent(&cursor)) break;
        descend = false;
    }
    ts_tree_cursor_delete(&cursor);
    return found;
}

// About half the depth at which the parser's recovery breaks down, which leaves a margin because
// the count below is approximate.
constexpr int max_bracket_depth = 32'768;

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// tree-sitter's error recovery corrupts its tree past about 65,535 unclosed brackets or elements, so the
// source is measured first: the line where the bracket count, opening minus closing, passes `limit`. Text
// in strings counts too; no readable file comes near the limit.
std::optional<uint32_t> bracket_depth_passes(std::string_view text, int limit) {
    int depth = 0;
    uint32_t line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n') ++line;
        else if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') --depth;
        else if (c == '<' && next == '/') --depth;
        else if (c == '/' && next == '>') --depth;
        else if (c == '<' && (next == '>' || (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z'))) ++depth;
        // Tested after every character, so the line returned is the one where the limit was first
        // passed, even if later brackets close again.
        if (depth > limit) return line;
    }
    return std::nullopt;
}

// The length of the well-formed UTF-8 sequence at `i`, or of its maximal subpart when it is ill-formed
// (then `whole` is false): WHATWG Encoding's UTF-8 decoder, which gives one U+FFFD for each such part.
size_t utf8_sequence(std::string_view text, size_t i, bool& whole) {
    const auto b = static_cast<unsigned char>(text[i]);
    whole = true;
    if (b < 0x80) return 1;
    size_t needed = 0;
    // Range allowed for the second byte. Some lead bytes narrow it: 0xE0 and 0xF0 to shut out
    // overlong forms, 0xED to shut out surrogates and 0xF4 to stay within U+10FFFF.
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        needed = 2;
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        needed = 3;
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
    } else {
        // Continuation bytes without a lead, 0xC0, 0xC1 and anything from 0xF5 up cannot start a
        // character, so each is an ill-formed part of one byte.
        whole = false;
        return 1;
    }
    for (size_t k = 1; k <= needed; ++k) {
        const auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        if (i + k >= text.size() || next < lower || next > upper) {
            whole = false;
            // The bytes accepted so far form one ill-formed part, and the offending byte is looked
            // at anew. E2 82 41 returns 2, which becomes one U+FFFD, and the "A" survives.
            return k;
        }
        // The narrowed range holds for the second byte alone.
        lower = 0x80;
        upper = 0xBF;
    }
    return needed + 1;
}

// The file's text as a JavaScript host reads a source file: UTF-8, each ill-formed part one U+FFFD.
// Unchanged (not copied) when it is well-formed.
void read_as_utf8(std::string& text) {
    size_t i = 0;
    bool whole = true;
    // A first pass looks for a fault without writing anything, so well-formed text costs no
    // allocation. The copy starts with the part already found to be good.
    while (i < text.size()) {
        const size_t length = utf8_sequence(text, i, whole);
        if (!whole) break;
        i += length;
    }
    if (i == text.size()) return;
    std::string out(text, 0, i);
    while (i < text.size()) {
        const size_t length = utf8_sequence(text, i, whole);
        if (whole) out.append(text, i, length);
        else out += "\xEF\xBF\xBD";
        i += length;
    }
    text = std::move(out);
}

std::string nested_too_deeply(std::string_view path, uint32_t line) {
    return std::string(path) + ": syntax nested too deeply at line " + std::to_string(line);
}

std::string syntax_error(std::string_view path, TSPoint at) {
    // tree-sitter positions start at zero and the message counts from one.
    return std::string(path) + ": syntax error at line " + std::to_string(at.row + 1) + ", column " +
           std::to_string(at.column + 1);
}

}  // namespace

uint64_t parse_timeout_for(size_t bytes) {
    // Each full KiB adds to the base time, up to the overall maximum. The division comes first and
    // drops the rest: 2047 bytes count as one KiB.
    return std::min<uint64_t>(parse_timeout_micros, parse_timeout_base_micros + bytes / 1024 * parse_timeout_micros_per_kib);
}

Result<std::shared_ptr<const Syntax>, std::string> parse(std::string text, std::string_view path) {
    const Grammar& g = grammar();
    // Comes before everything else, because every offset and view made later refers to the
    // repaired text.
    read_as_utf8(text);
    // Has to run before the parser, whose tree cannot be relied on past that depth.
    if (auto line = bracket_depth_passes(text, max_bracket_depth)) return err(nested_too_deeply(path, *line));
    auto syntax = std::make_shared<Syntax>();
    // The text moves to its final home before it is parsed. Node texts are views into this string,
    // so it must not be moved or changed from here on.
    syntax->source_ = std::move(text);
    syntax->path_ = path;
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, g.language);
    const uint64_t timeout = parse_timeout_for(syntax->source_.size());
    ts_parser_set_timeout_micros(parser, timeout);
    const std::string& src = syntax->source_;
    // tree-sitter takes the length as 32 bits, so a longer text is not passed to it.
    TSTree* tree = src.size() > UINT32_MAX ? nullptr
                                           : ts_parser_parse_string(parser, nullptr, src.data(),
                                                                    static_cast<uint32_t>(src.size()));
    // The tree does not depend on the parser that made it, so the parser can go before any of the
    // returns below.
    ts_parser_delete(parser);
    if (tree == nullptr) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(timeout) / 1e6);
        return err(std::string(path) + ": parse timed out after " + seconds +
                   " s (the parser could not recover from the syntax errors in this file)");
    }
    // Frees the tree on every way out. It is declared before `lowering`, so the lowering and its
    // cursor are destroyed first, while the tree still exists.
    struct TreeGuard {
        TSTree* tree;
        ~TreeGuard() { ts_tree_delete(tree); }
    } guard{tree};

    TSNode root = ts_tree_root_node(tree);
    // Stays true when the top level holds nothing but errors, comments and a hash-bang line, which
    // means that no statement could be read.
    bool only_errors = true;
    uint32_t count = ts_node_named_child_count(root);
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    if (ts_tree_cursor_goto_first_child(&cursor)) {
        do {
            TSNode c = ts_tree_cursor_current_node(&cursor);
            if (!ts_node_is_named(c)) continue;
            T k = g.kind_of(c);
            if (k != T::Error && k != T::Comment && k != T::HashBang) only_errors = false;
        } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    ts_tree_cursor_delete(&cursor);
    bool json = ends_with(path, ".json");
    // A file with some readable statements is accepted in spite of its errors, and the bad parts
    // become `Invalid` or are dropped. It is refused when nothing was readable, and a .json path
    // is refused whatever it holds.
    if (json || (ts_node_has_error(root) && only_errors && count > 0)) {
        std::optional<TSPoint> at = first_error(root);
        return err(syntax_error(path, at.value_or(TSPoint{0, 0})));
    }

    Lowering lowering(*syntax, g);
    // After this the tree-sitter tree is no longer needed: nodes refer to the source text and the
    // arena, not to it.
    syntax->program_ = lowering.program(root);
    if (lowering.too_deep())
        return err(nested_too_deeply(path, lowering.too_deep_line()));
    // The result is shared and read-only. Callers must hold on to it for as long as they use any
    // node, since it owns the text and the nodes.
    return std::shared_ptr<const Syntax>(std::move(syntax));
}

}  // namespace design_core::jsx
