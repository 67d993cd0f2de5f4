/*
 * Writes a syntax tree as compact ESTree JSON in one recursive walk that appends to a single
 * string. The tree's nodes keep their children in general slots (a to d, list and list2), and one
 * switch over the node kind gives those slots their ESTree names. Small helpers write one member
 * each and call back into the walk for child nodes. Since output is only ever appended, the order
 * of the calls is the order of the members.
 */
#include "estree.h"

#include <charconv>
#include <cmath>

#include "design-core/jsx/value.h"

namespace jsx_driver {

using design_core::jsx::append_json_string;
using design_core::jsx::DeclKind;
using design_core::jsx::Kind;
using design_core::jsx::LiteralKind;
using design_core::jsx::Node;
using design_core::jsx::PropKind;
namespace flag = design_core::jsx::flag;

namespace {

// Keeps nothing but a reference to the caller's string, which must outlive it. The member helpers
// are valid only after an object's "type" has been written, because each begins with a comma.
class Printer {
public:
    explicit Printer(std::string& out) : out_(out) {}

    // Writes one node and, through field and list, everything below it. The recursion goes as deep
    // as the tree does.
    void node(const Node* n) {
        // A null pointer is a child that is not there, and is written rather than skipped: an if
        // without an else gives "alternate":null.
        if (n == nullptr) {
            out_ += "null";
            return;
        }
        out_ += "{\"type\":";
        append_json_string(out_, kind_name(n->kind));
        switch (n->kind) {
        case Kind::Program:
        case Kind::BlockStatement: list("body", n->list); break;
        case Kind::ExpressionStatement: field("expression", n->a); break;
        case Kind::ReturnStatement:
        case Kind::ThrowStatement:
        case Kind::SpreadElement:
        case Kind::RestElement:
        case Kind::AwaitExpression:
        case Kind::YieldExpression:
        case Kind::UnaryExpression:
        case Kind::UpdateExpression:
        case Kind::JSXSpreadAttribute: field("argument", n->a); break;
        case Kind::ChainExpression:
        case Kind::TSAsExpression:
        case Kind::TSSatisfiesExpression:
        case Kind::TSNonNullExpression:
        case Kind::TSInstantiationExpression:
        case Kind::JSXExpressionContainer:
        case Kind::JSXSpreadChild:
        case Kind::TSExportAssignment: field("expression", n->a); break;
        case Kind::ImportExpression: field("source", n->a); break;
        // The comma operator puts several calls into one statement; it evaluates left to right, so
        // the members come out as listed.
        case Kind::WithStatement: field("object", n->a), field("body", n->b); break;
        case Kind::LabeledStatement: label(n), field("body", n->a); break;
        case Kind::BreakStatement:
        case Kind::ContinueStatement: label(n); break;
        case Kind::IfStatement:
        case Kind::ConditionalExpression:
            field("test", n->a), field("consequent", n->b), field("alternate", n->c);
            break;
        case Kind::SwitchStatement: field("discriminant", n->a), list("cases", n->list); break;
        // A null test is how ESTree marks the default clause.
        case Kind::SwitchCase: field("test", n->a), list("consequent", n->list); break;
        case Kind::TryStatement: field("block", n->a), field("handler", n->b), field("finalizer", n->c); break;
        case Kind::CatchClause: field("param", n->a), field("body", n->b); break;
        case Kind::WhileStatement: field("test", n->a), field("body", n->b); break;
        // The slots follow source order, so here a is the body and b the test, the reverse of
        // WhileStatement.
        case Kind::DoWhileStatement: field("body", n->a), field("test", n->b); break;
        case Kind::ForStatement:
            field("init", n->a), field("test", n->b), field("update", n->c), field("body", n->d);
            break;
        case Kind::ForInStatement:
        case Kind::ForOfStatement: field("left", n->a), field("right", n->b), field("body", n->c); break;
        case Kind::FunctionDeclaration:
        case Kind::FunctionExpression:
        case Kind::ArrowFunctionExpression:
            field("id", n->a), list("params", n->list), field("body", n->b);
            boolean("async", n->has(flag::async)), boolean("generator", n->has(flag::generator));
            if (n->kind == Kind::ArrowFunctionExpression) boolean("expression", n->has(flag::expression));
            break;
        case Kind::VariableDeclaration:
            // Any declaration kind other than Var and Let is written as const.
            text("kind", n->decl() == DeclKind::Var ? "var" : n->decl() == DeclKind::Let ? "let" : "const");
            list("declarations", n->list);
            break;
        case Kind::VariableDeclarator: field("id", n->a), field("init", n->b); break;
        case Kind::ClassDeclaration:
        case Kind::ClassExpression:
        case Kind::TSTypeAliasDeclaration:
        case Kind::TSInterfaceDeclaration:
        case Kind::TSModuleDeclaration:
        case Kind::TSNamespaceExportDeclaration:
        // These declarations are written by name alone; a class body or the members of an
        // interface do not appear in the output.
        case Kind::TSImportEqualsDeclaration: field("id", n->a); break;
        case Kind::TSEnumDeclaration: field("id", n->a), list("members", n->list); break;
        case Kind::TSEnumMember: field("id", n->a), field("initializer", n->b); break;
        case Kind::ImportDeclaration:
            source(n), list("specifiers", n->list);
            text("importKind", n->has(flag::type_only) ? "type" : "value");
            break;
        case Kind::ImportSpecifier:
            field("imported", n->a), field("local", n->b);
            text("importKind", n->has(flag::type_only) ? "type" : "value");
            break;
        case Kind::ImportDefaultSpecifier:
        // The local name is in b, as it is for ImportSpecifier, where a holds the imported one.
        case Kind::ImportNamespaceSpecifier: field("local", n->b); break;
        case Kind::ExportNamedDeclaration:
            field("declaration", n->a), list("specifiers", n->list);
            // A flag, not an empty string, tells an export without a source from one that has it.
            // The null is written out so that the member is present either way.
            if (n->has(flag::has_source)) source(n);
            else out_ += ",\"source\":null";
            text("exportKind", n->has(flag::type_only) ? "type" : "value");
            break;
        // The slots are the mirror of ImportSpecifier: here a is the local name and b the outer
        // one.
        case Kind::ExportSpecifier: field("local", n->a), field("exported", n->b); break;
        case Kind::ExportDefaultDeclaration: field("declaration", n->a); break;
        case Kind::ExportAllDeclaration: field("exported", n->a), source(n); break;
        case Kind::Identifier:
        case Kind::PrivateIdentifier:
        case Kind::JSXIdentifier: text("name", n->str); break;
        case Kind::Literal: literal(n); break;
        case Kind::TemplateLiteral: list("quasis", n->list), list("expressions", n->list2); break;
        case Kind::TemplateElement:
            out_ += ",\"value\":{\"cooked\":";
            // ESTree gives a null cooked value to a piece with an invalid escape, which only
            // tagged templates allow. The raw text is not written.
            if (n->has(flag::invalid)) out_ += "null";
            else append_json_string(out_, n->str);
            out_ += "}";
            break;
        case Kind::TaggedTemplateExpression: field("tag", n->a), field("quasi", n->b); break;
        case Kind::ArrayExpression:
        case Kind::ArrayPattern: list("elements", n->list); break;
        case Kind::ObjectExpression:
        case Kind::ObjectPattern: list("properties", n->list); break;
        case Kind::Property:
            field("key", n->a), field("value", n->b);
            // A method counts as "init" too and is told apart by the method member below: { f() {}
            // } gives kind "init" with method true.
            text("kind", n->prop() == PropKind::Get ? "get" : n->prop() == PropKind::Set ? "set" : "init");
            boolean("computed", n->has(flag::computed)), boolean("shorthand", n->has(flag::shorthand));
            boolean("method", n->has(flag::method));
            break;
        case Kind::BinaryExpression:
        case Kind::LogicalExpression:
        case Kind::AssignmentExpression:
            text("operator", op_text(n->op)), field("left", n->a), field("right", n->b);
            break;
        case Kind::SequenceExpression: list("expressions", n->list); break;
        case Kind::CallExpression:
        case Kind::NewExpression:
            field("callee", n->a), list("arguments", n->list);
            // Only a call can be optional, as in f?.(); the language has no such form for new.
            if (n->kind == Kind::CallExpression) boolean("optional", n->has(flag::optional));
            break;
        case Kind::MemberExpression:
            field("object", n->a), field("property", n->b);
            boolean("computed", n->has(flag::computed)), boolean("optional", n->has(flag::optional));
            break;
        case Kind::MetaProperty: field("meta", n->a), field("property", n->b); break;
        case Kind::AssignmentPattern: field("left", n->a), field("right", n->b); break;
        case Kind::JSXElement:
            // Flatter than the usual JSX tree: name and attributes sit directly on the element,
            // with no openingElement between, so a comparison has to flatten the other side.
            field("name", n->a), list("attributes", n->list), list("children", n->list2);
            break;
        case Kind::JSXFragment: list("children", n->list2); break;
        case Kind::JSXAttribute: field("name", n->a), field("value", n->b); break;
        case Kind::JSXText: text("raw", n->str); break;
        case Kind::JSXMemberExpression: field("object", n->a), field("property", n->b); break;
        case Kind::JSXNamespacedName: field("namespace", n->a), field("name", n->b); break;
        // A kind without a case above is written as its type alone.
        default: break;
        }
        // The argument was already written in the switch; this adds what the two kinds share. A
        // unary operator is always a prefix, while for an update the flag decides: ++i gives true,
        // i++ false.
        if (n->kind == Kind::UnaryExpression || n->kind == Kind::UpdateExpression) {
            text("operator", op_text(n->op));
            boolean("prefix", n->kind == Kind::UnaryExpression || n->has(flag::prefix));
        }
        out_ += "}";
    }

private:
    std::string& out_;

    // The comma needs no condition, because "type" always comes first in a node.
    void key(std::string_view name) {
        out_ += ',';
        append_json_string(out_, name);
        out_ += ':';
    }
    void field(std::string_view name, const Node* n) {
        key(name);
        node(n);
    }
    // Items may be null and are then written as null, the ESTree form for a hole in an array such
    // as [1, , 2].
    void list(std::string_view name, std::span<const Node* const> items) {
        key(name);
        out_ += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out_ += ',';
            node(items[i]);
        }
        out_ += ']';
    }
    void text(std::string_view name, std::string_view value) {
        key(name);
        append_json_string(out_, value);
    }
    void boolean(std::string_view name, bool value) {
        key(name);
        out_ += value ? "true" : "false";
    }
    // The tree keeps a label as plain text, so the Identifier node that ESTree expects is made up
    // here. A label cannot be empty in the language, so empty text means none: a bare break gives
    // "label":null.
    void label(const Node* n) {
        key("label");
        if (n->str.empty()) {
            out_ += "null";
        } else {
            out_ += "{\"type\":\"Identifier\",\"name\":";
            append_json_string(out_, n->str);
            out_ += '}';
        }
    }
    // Like a label, the module name is text on the node itself and is wrapped here as a Literal.
    void source(const Node* n) {
        key("source");
        out_ += "{\"type\":\"Literal\",\"value\":";
        append_json_string(out_, n->str);
        out_ += '}';
    }
    // Values that JSON cannot express are written as null, with a second member beside "value"
    // saying what they were.
    void literal(const Node* n) {
        key("value");
        switch (n->literal()) {
        case LiteralKind::Null: out_ += "null"; break;
        case LiteralKind::Bool: out_ += n->has(flag::value_true) ? "true" : "false"; break;
        case LiteralKind::Number:
            // JSON has no infinity, and a literal such as 1e999 overflows to it; that gives
            // "value":null,"infinite":true.
            if (std::isfinite(n->num)) {
                char buf[64];
                // Gives the shortest digits that read back as the same double, regardless of
                // locale. That is far below 64 characters, so the error code is not looked at;
                // r.ptr marks the end, as no terminator is written.
                auto r = std::to_chars(buf, buf + sizeof buf, n->num);
                out_.append(buf, r.ptr);
            } else {
                out_ += "null,\"infinite\":true";
            }
            break;
        case LiteralKind::String: append_json_string(out_, n->str); break;
        case LiteralKind::RegExp:
            out_ += "null";
            // One string, where ESTree has an object with pattern and flags.
            text("regex", n->str);
            break;
        case LiteralKind::BigInt:
            out_ += "null";
            text("bigint", n->str);
            break;
        }
    }
};

}  // namespace

// The result has no trailing line break; that is left to the caller.
std::string estree_json(const Node& program) {
    std::string out;
    Printer(out).node(&program);
    return out;
}

}  // namespace jsx_driver
