// Statements and expressions. Close to ECMAScript (ECMA-262 §14, §13) but smaller: a thrown value reaches the
// nearest catch, a construct the evaluator does not run ends the conversion where its value is used, and
// every run meets its bounds.

#include <algorithm>
#include <cmath>

#include "design-core/jsx/calls.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/methods.h"
#include "design-core/jsx/regexp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

ExecOutcome normal() { return {}; }
// A Return outcome passes up through enclosing blocks, loops and switches, so exec also uses it,
// with an undefined value, to leave quickly when a step is refused or a value has been thrown.
ExecOutcome returned(V v = V()) { return {Completion::Return, std::move(v)}; }



// Gives undefined for what has no value here: BigInts, and regular expressions whose text or flags
// do not parse.
V literal_value(const Node& n) {
    switch (n.literal()) {
    case LiteralKind::Null: return V::null();
    case LiteralKind::Bool: return V::boolean(n.has(flag::value_true));
    case LiteralKind::Number: return V::num(n.num);
    case LiteralKind::String: return s(n.str);
    case LiteralKind::RegExp: {
        // "/source/flags": the source ends at the last "/".
        std::string_view raw = n.str;
        // Flags hold no slash, so a search from the end skips the slashes inside the source: in
        // /a\/b/gi the last one is at 5, which leaves a\/b as the source and gi as the flags.
        size_t close = raw.rfind('/');
        // When the opening slash is the only one, close is 0 and the length close - 1 below would
        // wrap around. The size test comes first because front() needs a text that is not empty.
        if (raw.size() < 2 || raw.front() != '/' || close == 0) return V();
        auto flags = RegExpFlags::parse(raw.substr(close + 1));
        if (!flags) return V();
        return regexp_value(std::string(raw.substr(1, close - 1)), flags->letters());
    }
    default: return V();  // BigInts
    }
}

// The code unit at a position, as a text of its own (a lone surrogate for half an astral character).
V character_at(const V& text, uint64_t index) {
    const std::string& bytes = text.as_str();
    // Positions and length count UTF-16 units, as in JavaScript, while the text is stored as UTF-8
    // bytes. An index at or past the end gives undefined.
    if (index >= string_units(text)) return V();
    // Each character outside ASCII takes more UTF-8 bytes than UTF-16 units (é is two bytes and
    // one unit, an astral character four bytes and two units), so equal counts prove that byte
    // positions and unit positions agree.
    if (string_units(text) == bytes.size()) return s(std::string_view(bytes).substr(index, 1));  // ASCII
    auto unit = code_unit_at(bytes, index);
    return unit ? s(from_utf16(std::u16string_view(&*unit, 1))) : V();
}

}  // namespace

// ---- Statements ----

void Interp::hoist(std::span<const Node* const> statements, const Scope& scope) {
    // Runs before the first statement of a block, so that a function can be called above its
    // declaration. Each function closes over the scope it is defined in, and so sees variables
    // that the block defines later.
    for (const Node* st : statements) {
        if (st == nullptr || st->kind != Kind::FunctionDeclaration || st->a == nullptr) continue;
        scope.define(st->a->str, function(*st, scope));
    }
}

// Runs in the scope it is given and makes none itself. Callers that need a fresh one create it
// first, while call_fun passes the scope of the parameters, so that a function's body and its
// parameters share one.
ExecOutcome Interp::exec_block(std::span<const Node* const> statements, const Scope& scope) {
    hoist(statements, scope);
    for (const Node* st : statements) {
        if (st == nullptr) continue;
        ExecOutcome r = exec(*st, scope);
        // Whatever is not Normal ends the block at once and goes up unchanged: loops take Break
        // and Continue, call_fun takes Return.
        if (r.kind != Completion::Normal) return r;
    }
    return normal();
}

ExecOutcome Interp::exec(const Node& n, const Scope& scope) {
    // Each statement costs a step, whether or not it holds an expression, so a loop with an empty
    // body still uses up its allowance. The Return outcome then keeps enclosing blocks from going
    // on with their next statement.
    if (!step()) return returned();
    if (stack_low()) return normal();
    switch (n.kind) {
    case Kind::BlockStatement: {
        Scope inner = heap.scope(&scope);
        return exec_block(n.list, inner);
    }
    case Kind::BreakStatement: return {Completion::Break, V()};
    case Kind::ContinueStatement: return {Completion::Continue, V()};
    case Kind::ExpressionStatement:
        if (n.a) eval(*n.a, scope);
        return normal();
    case Kind::IfStatement: {
        // The test is evaluated in the outer scope and only the chosen branch gets a scope of its
        // own, so that a declaration standing as a bare branch does not leak out of the if.
        bool test = n.a && truthy(eval(*n.a, scope));
        const Node* branch = test ? n.b : n.c;
        if (branch == nullptr) return normal();
        Scope inner = heap.scope(&scope);
        return exec(*branch, inner);
    }
    case Kind::LabeledStatement:
        if (!step()) return returned();
        return n.a ? exec(*n.a, scope) : normal();
    case Kind::ReturnStatement: return returned(n.a ? eval(*n.a, scope) : V());
    case Kind::VariableDeclaration:
    case Kind::FunctionDeclaration:
    case Kind::TSEnumDeclaration: exec_declaration(n, scope); return normal();
    case Kind::ForStatement: {
        // The header's variables live in a scope between the surrounding code and the body: test,
        // update and body all see them, and they are gone after the loop.
        Scope loop = heap.scope(&scope);
        if (n.a) {
            if (n.a->kind == Kind::VariableDeclaration) exec_declaration(*n.a, loop);
            else eval(*n.a, loop);
        }
        for (uint32_t i = 0;; ++i) {
            if (n.b && !truthy(eval(*n.b, loop))) break;
            // The test has already been asked for this round. With a limit of 3 the body runs for
            // i = 0, 1 and 2, and at i = 3 the bound is recorded only if the test still holds.
            if (i == limits.max_loop_iterations) {
                budget.met(Bound::Loop);
                break;
            }
            if (!step()) break;
            bool stop = false;
            ExecOutcome r = n.d ? exec_loop_body(*n.d, loop, stop) : normal();
            if (r.kind == Completion::Return) return r;
            if (stop) break;
            // A continue in the body arrives here too, because exec_loop_body turns it into
            // Normal. Without that, the counter would not move on and the loop would run to its
            // limit.
            if (n.c) eval(*n.c, loop);
        }
        return normal();
    }
    case Kind::WhileStatement: {
        for (uint32_t i = 0;; ++i) {
            if (!n.a || !truthy(eval(*n.a, scope))) break;
            // The test is asked once past the limit, so that a loop that ends exactly there is no cut.
            if (i == limits.max_loop_iterations) {
                budget.met(Bound::Loop);
                break;
            }
            if (!step()) break;
            bool stop = false;
            ExecOutcome r = n.b ? exec_loop_body(*n.b, scope, stop) : normal();
            if (r.kind == Completion::Return) return r;
            if (stop) break;
        }
        return normal();
    }
    case Kind::DoWhileStatement: {
        // The body first, then the test (ECMA-262 §14.7.2).
        for (uint32_t i = 0;; ++i) {
            // The limit can be checked ahead of the body here, because the test that allowed this
            // round was answered at the end of the previous one. With a limit of 3, a loop whose
            // test fails after the third body has left before i reaches 3.
            if (i == limits.max_loop_iterations) {
                budget.met(Bound::Loop);
                break;
            }
            if (!step()) break;
            bool stop = false;
            ExecOutcome r = n.a ? exec_loop_body(*n.a, scope, stop) : normal();
            if (r.kind == Completion::Return) return r;
            // A continue still reaches this test, as the body's outcome is then Normal. A break
            // skips it, so the test's side effects do not happen.
            if (stop || !n.b || !truthy(eval(*n.b, scope))) break;
        }
        return normal();
    }
    case Kind::ThrowStatement: {
        V thrown = n.a ? eval(*n.a, scope) : V();
        // Evaluating the operand may itself have failed, as in throw f() where f throws. That
        // first failure must stay, so this statement adds none of its own.
        if (!failing()) {
            site = &n;
            throw_value(std::move(thrown));
        }
        return returned();
    }
    case Kind::ClassDeclaration:
        // Only the name is kept and the body is not run, so a class that is declared but not used
        // does no harm to the conversion. Reading a member of it reports the class as unsupported,
        // in get_member.
        if (n.a) scope.define(n.a->str, native_value(NativeKind::Class, std::string(n.a->str)));
        return normal();
    case Kind::ForInStatement:
    case Kind::ForOfStatement: return exec_for_each(n, scope);
    case Kind::SwitchStatement: return exec_switch(n, scope);
    case Kind::TryStatement: {
        ExecOutcome r = normal();
        // The block's outcome alone does not tell whether something was thrown, since a throw and
        // a plain return both come back as Return. The pending failure is what decides between
        // them below.
        if (n.a) {
            Scope inner = heap.scope(&scope);
            r = exec_block(n.a->list, inner);
        }
        // A thrown value goes to the catch clause; a failure that ends the conversion passes it by.
        if (failing() && failure->catchable && n.b) {
            // Taking the failure clears it before the handler runs. While it was still pending,
            // calls in the handler would be refused by callable.
            V thrown = take_failure()->value;
            Scope handler = heap.scope(&scope);
            if (n.b->a) bind(*n.b->a, std::move(thrown), handler);
            // The handler's outcome replaces the block's, which may be just the Return that
            // unwound the throw. If it were kept, the enclosing function would end after a catch
            // that had dealt with the error.
            r = n.b->b ? exec_block(n.b->b->list, handler) : normal();
        }
        if (n.c) {
            // The finalizer runs with the failure set aside, which then goes on unless the finalizer threw.
            std::optional<Failure> pending = take_failure();
            Scope fin = heap.scope(&scope);
            exec_block(n.c->list, fin);
            restore_failure(std::move(pending));
        }
        return r;
    }
    default: return normal();  // type declarations and the rest do nothing
    }
}

// One iteration's body in a fresh scope; `stop` is set by `break`.
ExecOutcome Interp::exec_loop_body(const Node& body, const Scope& loop_scope, bool& stop) {
    // A scope for each round gives closures created in the body their own copies of the variables
    // declared there.
    Scope iteration = heap.scope(&loop_scope);
    ExecOutcome r = exec(body, iteration);
    if (r.kind == Completion::Break) stop = true;
    if (r.kind == Completion::Return) return r;
    // Both Break and Continue end here as Normal. The loop tells them apart by stop alone, so a
    // caller has to check it before going on to its update or test.
    return normal();
}

ExecOutcome Interp::exec_for_each(const Node& n, const Scope& scope) {
    if (!n.b) return normal();
    V right = eval(*n.b, scope);
    // The items are collected before the first round, so a body that adds to or removes from the
    // collection does not change how many rounds there are. A value that fits none of the branches
    // leaves the list empty, and the body does not run.
    std::vector<V> items;
    if (n.kind == Kind::ForOfStatement) {
        if (right.is(V::Tag::Str)) {
            for (auto& c : characters(right.as_str())) items.push_back(s(std::move(c)));
        } else if (right.is(V::Tag::Arr)) {
            items = right.as_arr().items;
        } else if (is_native(right, NativeKind::Map) || is_native(right, NativeKind::Set)) {
            items = spread_items(right);
        }
    } else if (right.is(V::Tag::Arr)) {
        // for-in gives names and not values, and names are texts: an array of two items yields "0"
        // and "1".
        for (size_t i = 0; i < right.as_arr().items.size(); ++i) items.push_back(s(std::to_string(i)));
    } else if (right.is(V::Tag::Obj)) {
        for (const auto& e : right.as_obj().entries) items.push_back(s(e.first));
    }
    uint32_t count = 0;
    for (V& item : items) {
        // The limit is met only when an item is left beyond it. With a limit of 3, a list of three
        // items runs in full and is no cut, while a list of four stops before its fourth.
        if (count++ >= limits.max_loop_iterations) {
            budget.met(Bound::Loop);
            break;
        }
        if (!step()) break;
        Scope iteration = heap.scope(&scope);
        if (n.a) {
            if (n.a->kind == Kind::VariableDeclaration) {
                // A for-of or for-in header declares one variable or pattern, so the first
                // declarator is the one that counts. Binding it in the round's own scope lets each
                // closure keep its own item, and bind also takes patterns such as [key, value].
                if (!n.a->list.empty() && n.a->list[0]->a) bind(*n.a->list[0]->a, std::move(item), iteration);
            } else if (n.a->kind == Kind::Identifier) {
                // Without a declaration the loop writes to a variable that already exists, found
                // through the scopes around this round, and its last value stays readable after
                // the loop.
                iteration.assign(n.a->str, std::move(item));
            }
        }
        if (!n.c) continue;
        ExecOutcome r = exec(*n.c, iteration);
        if (r.kind == Completion::Return) return r;
        if (r.kind == Completion::Break) break;
    }
    return normal();
}

ExecOutcome Interp::exec_switch(const Node& n, const Scope& scope) {
    V discriminant = n.a ? eval(*n.a, scope) : V();
    // All clauses share this one scope, so a variable declared in one case is visible in the cases
    // it falls through to.
    Scope inner = heap.scope(&scope);
    bool matched = false;
    for (const Node* c : n.list) {
        // Once a case has matched, no later test is evaluated and the following clauses run by
        // falling through, a default among them included. A default met before any match has no
        // test and is passed over for now.
        if (!matched && c->a != nullptr) matched = strict_eq(eval(*c->a, inner), discriminant);
        if (!matched) continue;
        hoist(c->list, inner);
        for (const Node* st : c->list) {
            ExecOutcome r = exec(*st, inner);
            // Break belongs to the switch and is used up here. Continue and Return belong to the
            // loop or function around it and must be passed on.
            if (r.kind == Completion::Break) return normal();
            if (r.kind != Completion::Normal) return r;
        }
    }
    if (matched) return normal();
    // The default clause is considered only after each test has failed, wherever it stands in the
    // list: with case 1, default, case 2 and a value of 2, the first pass has already run case 2.
    for (const Node* c : n.list) {
        if (c->a != nullptr) continue;
        hoist(c->list, inner);
        for (const Node* st : c->list) {
            ExecOutcome r = exec(*st, inner);
            if (r.kind == Completion::Return) return r;
            if (r.kind != Completion::Normal) return normal();
        }
    }
    return normal();
}

void Interp::exec_declaration(const Node& n, const Scope& scope) {
    switch (n.kind) {
    case Kind::VariableDeclaration:
        for (const Node* d : n.list) {
            // Declarators run from left to right, each bound before the next is evaluated, so in
            // let a = 1, b = a the second finds the first. One without an initializer is bound to
            // undefined.
            V value = d->b ? eval(*d->b, scope) : V();
            if (d->a) bind(*d->a, std::move(value), scope);
        }
        break;
    case Kind::FunctionDeclaration:
        // Only blocks and switch clauses hoist. A function declared as the bare branch of an if
        // gets its definition here.
        if (n.a) scope.define(n.a->str, function(n, scope));
        break;
    case Kind::TSEnumDeclaration:
        if (n.a) scope.define(n.a->str, enum_object(n, scope));
        break;
    default: break;
    }
}

V Interp::enum_object(const Node& n, const Scope& scope) {
    std::vector<std::pair<std::string, V>> entries;
    // The number for the next member without an initializer. In { A, B = 5, C } A takes 0, B sets
    // the counter to 6 and C takes 6.
    double next = 0;
    for (const Node* m : n.list) {
        std::string name = m->a ? (m->a->kind == Kind::Identifier ? std::string(m->a->str) : to_string(literal_value(*m->a)))
                                : std::string();
        V value;
        if (m->b) {
            value = eval(*m->b, scope);
            // An initializer that is not a number, such as a text, leaves the counter where it
            // was.
            if (value.is(V::Tag::Num)) next = value.as_num() + 1;
        } else {
            value = V::num(next);
            next += 1;
        }
        entries.emplace_back(std::move(name), std::move(value));
    }
    return obj(std::move(entries));
}

// ---- Expressions ----

V Interp::eval(const Node& n, const Scope& scope) {
    // Expressions cost steps and native stack just as statements do. Undefined stands in for a
    // value that could not be computed, so code that acts on results, such as a call, asks
    // failing() first.
    if (!step() || stack_low()) return V();
    switch (n.kind) {
    case Kind::Literal: return literal_value(n);
    case Kind::TemplateLiteral: return s(template_text(n, scope));
    case Kind::TaggedTemplateExpression: return tagged_template(n, scope);
    case Kind::Identifier: {
        // The result of get is optional so that a variable that holds undefined differs from a
        // name that is bound nowhere. Only the latter is reported.
        if (auto found = scope.get(n.str)) return std::move(*found);
        site = &n;
        unbound(n.str);
        return V();
    }
    case Kind::ThisExpression:
        site = &n;
        unsupported("this");
        return V();
    case Kind::ClassExpression: return native_value(NativeKind::Class, n.a ? std::string(n.a->str) : std::string());
    case Kind::ArrayExpression: return eval_array(n, scope);
    case Kind::ObjectExpression: return eval_object(n, scope);
    case Kind::ArrowFunctionExpression:
    case Kind::FunctionExpression: return function(n, scope);
    case Kind::AssignmentExpression: {
        V value = n.b ? eval(*n.b, scope) : V();
        return n.a ? assign(*n.a, n.op, std::move(value), scope) : value;
    }
    case Kind::UpdateExpression: return eval_update(n, scope);
    case Kind::UnaryExpression: return eval_unary(n, scope);
    case Kind::BinaryExpression: {
        V left = eval(*n.a, scope);
        V right = eval(*n.b, scope);
        return binary(n.op, left, right);
    }
    case Kind::LogicalExpression: {
        V left = eval(*n.a, scope);
        switch (n.op) {
        case Op::Or: return truthy(left) ? left : eval(*n.b, scope);
        case Op::And: return truthy(left) ? eval(*n.b, scope) : left;
        default: return left.is_nullish() ? eval(*n.b, scope) : left;
        }
    }
    case Kind::ConditionalExpression: return eval(truthy(eval(*n.a, scope)) ? *n.b : *n.c, scope);
    case Kind::SequenceExpression: {
        V last;
        for (const Node* e : n.list) last = eval(*e, scope);
        return last;
    }
    case Kind::CallExpression: return call_expr(n, scope);
    case Kind::ChainExpression: {
        // While the count is above zero, member and call_expr answer undefined for a missing
        // receiver instead of throwing. In a?.b.c with a undefined, a?.b gives undefined, and .c,
        // which has no mark of its own, relies on this count to do the same.
        ++chain_;
        V value = n.a ? eval(*n.a, scope) : V();
        --chain_;
        return value;
    }
    case Kind::AwaitExpression:
    case Kind::TSAsExpression:
    case Kind::TSSatisfiesExpression:
    case Kind::TSNonNullExpression:
    // The TypeScript forms matter only to the type checker, and await does not wait: each gives
    // its operand's value as it is.
    case Kind::TSInstantiationExpression: return n.a ? eval(*n.a, scope) : V();
    case Kind::NewExpression: return eval_new(n, scope);
    case Kind::MemberExpression: return member(n, scope);
    case Kind::JSXElement: return jsx_element(n, scope);
    case Kind::JSXFragment: {
        auto* e = new Element();
        e->ty = ElType::Fragment;
        // A fragment has no tag and no attributes, so its children are all that its props hold.
        e->props = obj({{"children", jsx_children(n.list2, scope)}});
        return V::adopt(V::Tag::Element, e);
    }
    default: return V();
    }
}

V Interp::eval_array(const Node& n, const Scope& scope) {
    std::vector<V> items;
    items.reserve(n.list.size());
    for (const Node* e : n.list) {
        if (e == nullptr) {
            // A null node is a hole. It still takes its position, as undefined, so that [1, , 3]
            // has three items and 3 stays at index 2.
            items.emplace_back();
        } else if (e->kind == Kind::SpreadElement) {
            for (V& v : spread_items(e->a ? eval(*e->a, scope) : V())) items.push_back(std::move(v));
        } else {
            items.push_back(eval(*e, scope));
        }
    }
    return arr(std::move(items));
}

V Interp::eval_object(const Node& n, const Scope& scope) {
    V result = obj({});
    // obj may answer with something other than an object, and as_obj must not be used on that.
    if (!result.is(V::Tag::Obj)) return result;
    ObjData& entries = result.as_obj();
    for (const Node* p : n.list) {
        if (p->kind == Kind::SpreadElement) {
            V value = p->a ? eval(*p->a, scope) : V();
            if (value.is(V::Tag::Obj)) {
                // The entries are copied so that their values can be moved into the new object
                // without emptying the one being spread.
                auto copy = value.as_obj().entries;
                for (auto& [name, v] : copy) set_object_entry(entries, name, std::move(v));
            } else if (value.is(V::Tag::Arr)) {
                auto copy = value.as_arr().items;
                // An array spread into an object turns its positions into names: {...["a", "b"]}
                // gives "0" the value a and "1" the value b.
                for (size_t i = 0; i < copy.size(); ++i) set_object_entry(entries, std::to_string(i), std::move(copy[i]));
            }
            continue;
        }
        if (p->kind != Kind::Property || !p->a) continue;
        std::string key = property_key(*p->a, p->has(flag::computed), scope);
        // A getter keeps its name with the value undefined, and its body is not run. The key is
        // computed before the value, which matters when both have side effects.
        V value = p->prop() == PropKind::Get ? V() : (p->b ? eval(*p->b, scope) : V());
        set_object_entry(entries, key, std::move(value));
    }
    return result;
}

V Interp::eval_update(const Node& n, const Scope& scope) {
    if (!n.a) return V();
    if (n.a->kind == Kind::MemberExpression) {
        // counts[key]++: the member read, its number stepped and stored back.
        const Node& target = *n.a;
        if (!target.b || target.b->kind == Kind::PrivateIdentifier) return V();
        // Object and key are evaluated once and used for both the read and the store. In
        // counts[i++]++ a second evaluation would advance i twice and store into another entry.
        V object = target.a ? eval(*target.a, scope) : V();
        std::string key = target.has(flag::computed) ? to_string(eval(*target.b, scope)) : std::string(target.b->str);
        double old = to_num(get_member(object, key));
        double updated = n.op == Op::Inc ? old + 1 : old - 1;
        set_prop(object, key, V::num(updated));
        return V::num(n.has(flag::prefix) ? updated : old);
    }
    if (n.a->kind != Kind::Identifier) return V();
    std::optional<V> current = scope.get(n.a->str);
    if (!current) {
        site = n.a;
        unbound(n.a->str);
        return V();
    }
    double old = to_num(*current);
    double updated = n.op == Op::Inc ? old + 1 : old - 1;
    scope.assign(n.a->str, V::num(updated));
    // The postfix form gives the old value after its conversion to a number: with x = "5", x++
    // gives the number 5 and stores 6, while ++x gives 6.
    return V::num(n.has(flag::prefix) ? updated : old);
}

V Interp::eval_unary(const Node& n, const Scope& scope) {
    // typeof of a name that is bound nowhere is "undefined", without an error.
    if (n.op == Op::TypeOf && n.a && n.a->kind == Kind::Identifier && !scope.get(n.a->str)) return s("undefined");
    // delete of a plain name reads nothing (and removes nothing).
    if (n.op == Op::Delete && n.a && n.a->kind == Kind::Identifier) return V();
    V v = n.a ? eval(*n.a, scope) : V();
    switch (n.op) {
    case Op::Plus: return V::num(to_num(v));
    case Op::Neg: return V::num(-to_num(v));
    case Op::Not: return V::boolean(!truthy(v));
    case Op::BitNot: return V::num(static_cast<double>(~to_int64(to_num(v))));
    case Op::TypeOf: return s(type_of(v));
    default: return V();
    }
}

V Interp::eval_new(const Node& n, const Scope& scope) {
    V callee = n.a ? eval(*n.a, scope) : V();
    std::vector<V> arguments = args(n.list, scope);
    // Callee and arguments may have failed. Constructing with the undefined they left behind would
    // put a misleading TypeError in the way of the real cause.
    if (failing()) return V();
    site = &n;
    if (callee.is(V::Tag::Native) && callee.as_native().kind == NativeKind::Builtin) {
        const std::string& name = callee.as_native().name;
        if (name == "Map" || name == "Set") {
            bool is_map = name == "Map";
            V made = native_value(is_map ? NativeKind::Map : NativeKind::Set, "");
            // A Map is two arrays in step, keys in a and values in b, where one index belongs to
            // both. A Set uses a alone. Code that changes one of a Map's arrays has to change the
            // other as well.
            made.as_native().a = arr({});
            if (is_map) made.as_native().b = arr({});
            // arr may answer with something other than an array, and a collection without its
            // arrays must not reach the methods that read them.
            if (!made.as_native().a.is(V::Tag::Arr) || (is_map && !made.as_native().b.is(V::Tag::Arr))) return V();
            // A missing, undefined or null argument makes an empty collection. Items go in through
            // map_method, the same way as a script's own set and add calls, so repeated keys are
            // handled in one place.
            if (!arguments.empty() && !arguments[0].is_nullish())
                for (const V& item : spread_items(arguments[0])) {
                    if (spent()) break;
                    if (is_map) map_method(made, "set", {get(item, "0"), get(item, "1")});
                    else map_method(made, "add", {item});
                }
            return made;
        }
        if (name == "Date") return make_date(arguments);
    }
    if (!callee.is(V::Tag::Fun) && !callee.is(V::Tag::Native)) {
        throw_error("TypeError", (n.a ? callee_text(*n.a) : std::string("(intermediate value)")) + " is not a constructor");
        return V();
    }
    // No object is created for the constructor: it is called like a plain function, without a
    // receiver, and what it returns is the value of the new expression.
    return call(callee, std::move(arguments), nullptr);
}

std::string Interp::template_text(const Node& n, const Scope& scope) {
    std::string out;
    // The texts in list and the expressions in list2 alternate, beginning and ending with a text.
    // For `a${x}b` the texts are a and b, and x goes in after text 0.
    for (size_t i = 0; i < n.list.size(); ++i) {
        const Node* q = n.list[i];
        if (!q->has(flag::invalid)) out += q->str;
        if (i < n.list2.size()) {
            out += to_string(eval(*n.list2[i], scope));
            // Checked after each insertion and not just at the end, so that a template fed with
            // large values stops while its text is still being built.
            if (out.size() > budget.value_bytes_left()) {
                budget.spend(Bound::Memory);
                return {};
            }
        }
    }
    return out;
}

V Interp::tagged_template(const Node& n, const Scope& scope) {
    if (!n.b) return V();
    const Node& quasi = *n.b;
    V tag = n.a ? eval(*n.a, scope) : V();
    // A script function or a JavaScript built-in (String.raw) is called as ECMAScript calls a tag: the
    // cooked strings (undefined where an escape is invalid) with their raw texts as `raw`, then the values.
    // Any other tag (a styling or query library's) keeps the template's text.
    if (!tag.is(V::Tag::Fun) && !(tag.is(V::Tag::Native) && tag.as_native().kind == NativeKind::Method))
        return s(template_text(quasi, scope));
    std::vector<V> cooked, raw;
    for (const Node* q : quasi.list) {
        cooked.push_back(q->has(flag::invalid) ? V() : s(std::string(q->str)));
        // The raw text keeps escapes as they were typed: for \n the cooked string is a line break
        // and the raw one a backslash and an n. Where the node holds no separate raw text, its
        // cooked text is used.
        raw.push_back(s(q->a ? std::string(q->a->str) : std::string(q->str)));
    }
    V strings = arr(std::move(cooked));
    strings.as_arr().named = {{"raw", arr(std::move(raw))}};
    std::vector<V> arguments{std::move(strings)};
    for (const Node* e : quasi.list2) arguments.push_back(eval(*e, scope));
    // The tag must not run on arguments that failed to evaluate.
    if (failing()) return V();
    site = &n;
    return call(tag, std::move(arguments), nullptr);
}

std::string Interp::property_key(const Node& key, bool computed, const Scope& scope) {
    // Brackets make the difference: {[a]: 1} takes the value of the variable a as its key, {a: 1}
    // the letter itself.
    if (computed) return to_string(eval(key, scope));
    switch (key.kind) {
    case Kind::Identifier: return std::string(key.str);
    case Kind::Literal:
        // A numeric key is named by its value and not by its spelling, so {0x10: v} has the key
        // "16" and can be read as o[16].
        if (key.literal() == LiteralKind::Number) return num_to_string(key.num);
        return to_string(literal_value(key));
    default: return to_string(eval(key, scope));
    }
}

// ---- Members ----

V Interp::member(const Node& n, const Scope& scope) {
    V object = n.a ? eval(*n.a, scope) : V();
    if (!n.b || n.b->kind == Kind::PrivateIdentifier) return V();
    std::string key = n.has(flag::computed) ? to_string(eval(*n.b, scope)) : std::string(n.b->str);
    // After a failure the object may be undefined just because its evaluation was cut short. The
    // test of failing() keeps a second TypeError from hiding the first error.
    if (object.is_nullish() && !n.has(flag::optional) && chain_ == 0 && !failing()) {
        // Reading a member of undefined or null is a TypeError (optional chains answer undefined).
        site = &n;
        throw_error("TypeError", "Cannot read properties of " + std::string(object.is(V::Tag::Null) ? "null" : "undefined") +
                                     " (reading '" + key + "')");
        return V();
    }
    // Set only now, because evaluating the object and the key moves site to their own nodes. It
    // has to name this access if get_member reports something.
    site = &n;
    return get_member(object, key);
}

V Interp::get_member(const V& receiver, std::string_view name) {
    switch (receiver.tag()) {
    case V::Tag::Undefined:
    // No error is raised at this level. member and call_expr throw the TypeError before they come
    // here, since only they know whether the access is optional.
    case V::Tag::Null: return V();
    case V::Tag::Bool:
    case V::Tag::Num: return js_method(receiver, name) ? method_value(receiver, name) : V();
    case V::Tag::Str: {
        // Counted in UTF-16 units as in JavaScript, so an astral character adds 2. It agrees with
        // the positions that character_at accepts.
        if (name == "length") return V::num(static_cast<double>(string_units(receiver)));
        if (name == "src") return receiver;
        if (auto index = array_index(name)) return character_at(receiver, *index);
        return js_method(receiver, name) ? method_value(receiver, name) : V();
    }
    case V::Tag::Arr: {
        if (name == "length" || array_index(name)) return get(receiver, name);
        // Named properties sit beside the items and do not count towards length. The strings array
        // that tagged_template builds keeps its raw texts this way.
        for (const auto& [n, v] : receiver.as_arr().named)
            if (n == name) return v;
        return js_method(receiver, name) ? method_value(receiver, name) : V();
    }
    case V::Tag::Obj: {
        // The search starts at the back so that the last entry wins if a name occurs twice. Own
        // entries come before built-in methods, so an object's own property hides a method of the
        // same name.
        for (auto it = receiver.as_obj().entries.rbegin(); it != receiver.as_obj().entries.rend(); ++it)
            if (it->first == name) return it->second;
        return js_method(receiver, name) ? method_value(receiver, name) : V();
    }
    case V::Tag::Fun:
        // A Fun keeps no name of its own, so both read as undefined.
        if (name == "name" || name == "displayName") return V();
        return js_method(receiver, name) ? method_value(receiver, name) : V();
    case V::Tag::Element: {
        const Element& e = receiver.as_element();
        if (name == "type") {
            // The type is a text for a plain tag, the component value for a component and
            // undefined for a fragment, so comparing child.type with a component works on the
            // value itself.
            if (e.ty == ElType::Tag) return s(e.tag);
            if (e.ty == ElType::Fragment) return V();
            return e.component;
        }
        if (name == "props") return e.props;
        return V();
    }
    case V::Tag::Native: {
        const Native& nat = receiver.as_native();
        // A built-in function's call, apply and bind (Math.max.apply(null, list)).
        if ((nat.kind == NativeKind::Method || (nat.kind == NativeKind::Builtin && nat.name != "hookObject")) &&
            (name == "call" || name == "apply" || name == "bind"))
            return method_value(receiver, name);
        switch (nat.kind) {
        case NativeKind::Builtin:
            if (nat.name == "hookObject") return native_value(NativeKind::Builtin, "noop");
            if (nat.name == "Date" && js_namespace_member("Date", name)) return method_value(s("Date"), name);
            return V();
        case NativeKind::RegExp: {
            // Properties are tried first; a name that get does not know is then taken for a method
            // of the expression.
            V property = get(receiver, name);
            return property.is(V::Tag::Undefined) ? method_value(receiver, name) : property;
        }
        case NativeKind::Context: {
            if (name != "Provider" && name != "Consumer") return V();
            // A consumer keeps its context's number, so that its render function receives the provided value.
            V provider = native_value(name == "Provider" ? NativeKind::Provider : NativeKind::Builtin,
                                      name == "Provider" ? "" : "consumer");
            provider.as_native().number = nat.number;
            return provider;
        }
        case NativeKind::IconSet: {
            V icon = native_value(NativeKind::Icon, std::string(name));
            // The library travels with the icon, because the same icon name can occur in more than
            // one set.
            icon.as_native().library = nat.library;
            return icon;
        }
        case NativeKind::Motion: return native_value(NativeKind::MotionTag, std::string(name));
        case NativeKind::NamedComponent:
            // A primitive's part is added to its name once: Content read from radix:dialog gives
            // radix:dialog.Content. A name that already has a dot falls through and is treated
            // like a member of any component namespace.
            if (nat.name.starts_with("radix:") && nat.name.find('.') == std::string::npos)
                return native_value(NativeKind::NamedComponent, nat.name + "." + std::string(name));
            [[fallthrough]];
        case NativeKind::ComponentNamespace:
            // React's naming convention decides: a capital first letter means a component to be
            // rendered, and anything else is taken for a helper function and becomes the noop
            // built-in.
            return starts_upper_case(name) ? native_value(NativeKind::NamedComponent, std::string(name))
                                           : native_value(NativeKind::Builtin, "noop");
        case NativeKind::Namespace:
            if (nat.name == "date") return js_method(receiver, name) ? method_value(receiver, name) : V();
            return namespace_member(nat.name, name);
        case NativeKind::Map:
        case NativeKind::Set:
            // a holds the keys of a Map and the members of a Set, so its length is the size of
            // either.
            if (name == "size") return V::num(static_cast<double>(nat.a.is(V::Tag::Arr) ? nat.a.as_arr().items.size() : 0));
            return js_method(receiver, name) ? method_value(receiver, name) : V();
        case NativeKind::Error:
            // An error reuses the fields of Native: name holds the message, and library holds the
            // error's own name, such as TypeError.
            if (name == "message") return s(nat.name);
            if (name == "name") return s(nat.library);
            return js_method(receiver, name) ? method_value(receiver, name) : V();
        case NativeKind::Class:
            unsupported("class " + nat.name);
            return V();
        default: return V();
        }
    }
    }
    return V();
}

// ---- Assignment and destructuring ----

V Interp::assign(const Node& target, Op op, V value, const Scope& scope) {
    // Gives the value to store, or nothing where a logical assignment keeps what is there. For x
    // ||= 7, an x of 0 yields 7, while an x of 5 yields nothing and no write takes place.
    auto combine = [&](const V& current, V incoming) -> std::optional<V> {
        switch (op) {
        case Op::Assign: return incoming;
        case Op::AddAssign: return binary(Op::Add, current, incoming);
        case Op::SubAssign: return binary(Op::Sub, current, incoming);
        case Op::MulAssign: return binary(Op::Mul, current, incoming);
        case Op::DivAssign: return binary(Op::Div, current, incoming);
        case Op::ModAssign: return binary(Op::Mod, current, incoming);
        case Op::ExpAssign: return binary(Op::Exp, current, incoming);
        case Op::ShlAssign: return binary(Op::Shl, current, incoming);
        case Op::ShrAssign: return binary(Op::Shr, current, incoming);
        case Op::UShrAssign: return binary(Op::UShr, current, incoming);
        case Op::BitOrAssign: return binary(Op::BitOr, current, incoming);
        case Op::BitXorAssign: return binary(Op::BitXor, current, incoming);
        case Op::BitAndAssign: return binary(Op::BitAnd, current, incoming);
        case Op::OrAssign: return truthy(current) ? std::nullopt : std::optional<V>(std::move(incoming));
        case Op::AndAssign: return truthy(current) ? std::optional<V>(std::move(incoming)) : std::nullopt;
        case Op::NullishAssign: return current.is_nullish() ? std::optional<V>(std::move(incoming)) : std::nullopt;
        default: return incoming;  // the other compound operators store the value unchanged
        }
    };
    if (target.kind == Kind::Identifier) {
        std::optional<V> current = scope.get(target.str);
        std::optional<V> stored = combine(current.value_or(V()), value);
        if (!stored) return current.value_or(V());
        // assign reports whether it found the name in a scope. A name bound nowhere is defined in
        // the current scope, so a later read in that scope finds it.
        if (!scope.assign(target.str, *stored)) scope.define(target.str, *stored);
        return *stored;
    }
    if (target.kind == Kind::MemberExpression) {
        if (!target.b || target.b->kind == Kind::PrivateIdentifier) return value;
        V object = target.a ? eval(*target.a, scope) : V();
        std::string key = target.has(flag::computed) ? to_string(eval(*target.b, scope)) : std::string(target.b->str);
        // A plain = has no use for the old value, so it is not read. The compound operators need
        // it as their left operand.
        V current = op == Op::Assign ? V() : get(object, key);
        std::optional<V> stored = combine(current, value);
        if (!stored) return current;
        set_prop(object, key, *stored);
        return *stored;
    }
    return value;  // destructuring targets store nothing
}

void Interp::bind(const Node& pattern, V value, const Scope& scope) {
    if (stack_low()) return;
    switch (pattern.kind) {
    // Binding defines the name in the given scope and does not touch a variable of the same name
    // further out. That is what sets it apart from assign.
    case Kind::Identifier: scope.define(pattern.str, std::move(value)); break;
    case Kind::AssignmentPattern:
        // A default replaces undefined but not null, and is evaluated only when it is needed.
        // Names bound before it are already in the scope, so (a, b = a) works.
        if (value.is(V::Tag::Undefined) && pattern.b) value = eval(*pattern.b, scope);
        if (pattern.a) bind(*pattern.a, std::move(value), scope);
        break;
    case Kind::ObjectPattern: {
        // The names taken so far, which the rest element leaves out: for { a, ...r } and a value
        // of { a: 1, b: 2 }, r becomes { b: 2 }.
        std::vector<std::string> listed;
        for (const Node* p : pattern.list) {
            if (p->kind == Kind::RestElement) {
                std::vector<std::pair<std::string, V>> rest;
                if (value.is(V::Tag::Obj))
                    for (const auto& e : value.as_obj().entries)
                        if (std::find(listed.begin(), listed.end(), e.first) == listed.end()) rest.push_back(e);
                if (p->a) bind(*p->a, obj(std::move(rest)), scope);
                continue;
            }
            if (p->kind != Kind::Property || !p->a) continue;
            std::string key = property_key(*p->a, p->has(flag::computed), scope);
            listed.push_back(key);
            // The target can be a name, a default or a further pattern, so nested destructuring
            // recurses through bind.
            if (p->b) bind(*p->b, get(value, key), scope);
        }
        break;
    }
    case Kind::ArrayPattern: {
        std::vector<V> items;
        if (value.is(V::Tag::Str)) {
            for (auto& c : characters(value.as_str())) items.push_back(s(std::move(c)));
        } else if (value.is(V::Tag::Arr)) {
            items = value.as_arr().items;
        }
        for (size_t i = 0; i < pattern.list.size(); ++i) {
            const Node* p = pattern.list[i];
            // A hole in the pattern skips one item: [, b] of [1, 2] binds b to 2.
            if (p == nullptr) continue;
            if (p->kind == Kind::RestElement) {
                std::vector<V> rest;
                // The rest element takes what is left from its own position: [a, ...r] of [1, 2,
                // 3] gives r the items 2 and 3, and a list that is too short gives it an empty
                // array.
                for (size_t k = i; k < items.size(); ++k) rest.push_back(items[k]);
                if (p->a) bind(*p->a, arr(std::move(rest)), scope);
                break;
            }
            // A position past the end binds undefined, which is what lets a default in the pattern
            // apply.
            bind(*p, i < items.size() ? items[i] : V(), scope);
        }
        break;
    }
    default: break;
    }
}

// ---- Calls ----

std::vector<V> Interp::args(std::span<const Node* const> arguments, const Scope& scope) {
    std::vector<V> out;
    out.reserve(arguments.size());
    for (const Node* a : arguments) {
        if (a->kind == Kind::SpreadElement) {
            // A spread argument becomes as many arguments as it has items: f(...[1, 2], 3) passes
            // three. A value that cannot be spread adds none.
            for (V& v : spread_items(a->a ? eval(*a->a, scope) : V())) out.push_back(std::move(v));
        } else {
            out.push_back(eval(*a, scope));
        }
    }
    return out;
}

std::vector<V> Interp::spread_items(const V& value) {
    // The one place that decides what spreading means, used for array literals, arguments, the
    // contents given to new Map and new Set, and for-of over both. Other kinds of value give an
    // empty list and no error.
    std::vector<V> out;
    if (value.is(V::Tag::Str)) {
        for (auto& c : characters(value.as_str())) out.push_back(s(std::move(c)));
    } else if (value.is(V::Tag::Arr)) {
        out = value.as_arr().items;
    } else if (value.is(V::Tag::Obj)) {
        auto entries = value.as_obj().entries;
        // Entries come out as [name, value] pairs, the same form that a Map gives below and that
        // new Map reads back through "0" and "1".
        for (auto& [name, v] : entries) out.push_back(arr({s(name), std::move(v)}));
    } else if (is_native(value, NativeKind::Set) && value.as_native().a.is(V::Tag::Arr)) {
        out = value.as_native().a.as_arr().items;
    } else if (is_native(value, NativeKind::Map) && value.as_native().a.is(V::Tag::Arr) &&
               value.as_native().b.is(V::Tag::Arr)) {
        const std::vector<V> keys = value.as_native().a.as_arr().items;
        const std::vector<V> values = value.as_native().b.as_arr().items;
        // A Map's keys and values are joined by index. Testing both lengths keeps the reads in
        // range even if the two arrays differ.
        for (size_t i = 0; i < keys.size() && i < values.size(); ++i) out.push_back(arr({keys[i], values[i]}));
    }
    return out;
}

V Interp::call_expr(const Node& n, const Scope& scope) {
    if (!n.a) return V();
    const Node& callee_node = *n.a;
    if (callee_node.kind == Kind::MemberExpression) {
        // The receiver is evaluated here and not through member, because call needs it too.
        // Evaluating the callee as an ordinary expression would lose it, and a second evaluation
        // would repeat its side effects.
        V receiver = callee_node.a ? eval(*callee_node.a, scope) : V();
        V callee;
        if (callee_node.b && callee_node.b->kind != Kind::PrivateIdentifier) {
            std::string key = callee_node.has(flag::computed) ? to_string(eval(*callee_node.b, scope))
                                                               : std::string(callee_node.b->str);
            if (receiver.is_nullish()) {
                // a?.b() and a.b?.() on nothing answer undefined; a.b() is a TypeError.
                if (callee_node.has(flag::optional) || chain_ > 0 || failing()) return V();
                site = &n;
                throw_error("TypeError", "Cannot read properties of " +
                                             std::string(receiver.is(V::Tag::Null) ? "null" : "undefined") + " (reading '" +
                                             key + "')");
                return V();
            }
            site = &callee_node;
            callee = get_member(receiver, key);
        }
        // The arguments come before the check of the callee, as in ECMAScript: in o.x(f()) f runs
        // even when o.x then turns out not to be a function.
        std::vector<V> arguments = args(n.list, scope);
        if (!callable(callee, n)) return V();
        // Evaluating the arguments has moved site to their nodes, so it is set back to this call.
        site = &n;
        return call(callee, std::move(arguments), &receiver);
    }
    V callee = eval(callee_node, scope);
    std::vector<V> arguments = args(n.list, scope);
    if (!callable(callee, n)) return V();
    site = &n;
    return call(callee, std::move(arguments), nullptr);
}

void Interp::unbound(std::string_view name) {
    // The globals of JavaScript and of node that the evaluator has no value for.
    static constexpr std::string_view LACKING[] = {
        "globalThis", "structuredClone", "queueMicrotask", "BigInt", "Proxy", "Reflect", "WeakMap", "WeakSet",
        "WeakRef", "URL", "URLSearchParams", "TextEncoder", "TextDecoder", "atob", "btoa", "encodeURI", "decodeURI",
        "escape", "unescape", "ArrayBuffer", "SharedArrayBuffer", "DataView", "Int8Array", "Uint8Array",
        "Uint8ClampedArray", "Int16Array", "Uint16Array", "Int32Array", "Uint32Array", "Float32Array",
        "Float64Array", "BigInt64Array", "BigUint64Array", "Function", "eval", "AbortController", "performance",
        "crypto", "Buffer", "Blob", "FormData", "Headers", "Request", "Response", "AggregateError", "EvalError",
        "ReferenceError", "URIError", "Atomics", "Iterator", "globalThis", "Boolean", "Object"};
    if (failing()) return;
    // A global that JavaScript has but the evaluator lacks is not an error of the script, so it is
    // reported as unsupported. Any other unknown name gets the ReferenceError that the script
    // would really meet.
    for (std::string_view lacking : LACKING)
        if (lacking == name) return unsupported(name);
    throw_error("ReferenceError", std::string(name) + " is not defined");
}

// Whether a call may go ahead: a callee that is no function is node's TypeError ("o.x is not a function"),
// and an optional call of nothing (f?.()) answers undefined.
bool Interp::callable(const V& callee, const Node& call) {
    if (failing()) return false;
    if (callee.is(V::Tag::Fun) || callee.is(V::Tag::Native)) return true;
    // Inside a chain the callee may be missing because an earlier link was: with a undefined,
    // a?.b.c() finds undefined, and chain_ tells that this is no error. A callee that is present
    // but no function still throws.
    if (callee.is_nullish() && (call.has(flag::optional) || chain_ > 0)) return false;
    site = &call;
    throw_error("TypeError", (call.a ? callee_text(*call.a) : std::string("(intermediate value)")) + " is not a function");
    return false;
}

V Interp::function(const Node& n, const Scope& scope) {
    // A declaration without a body, such as a TypeScript overload signature, has nothing to run
    // and gives undefined.
    if (n.b == nullptr) return V();
    auto* f = new Fun();
    // The function remembers the file it was written in, so that call_fun can switch to it even
    // when the call comes from another file.
    f->file = file;
    f->is_expression = n.has(flag::expression);
    f->body = n.b;
    f->params = n.list;
    f->scope = scope;
    return V::adopt(V::Tag::Fun, f);
}

V Interp::call_fun(const Fun& fun, std::vector<V> arguments) {
    // Recursion that goes too deep is recorded as a bound and answers undefined. It is not thrown,
    // so a script's catch clause does not see it.
    if (depth > limits.max_call_depth) {
        budget.met(Bound::CallDepth);
        return V();
    }
    if (stack_low() || spent()) return V();
    ++depth;
    // Puts back depth, file and chain_ on whichever path the call ends. It must be created after
    // depth is raised and before file and chain_ change, because it copies their present values
    // and lowers depth by one.
    struct Restore {
        uint32_t& d;
        const std::string*& f;
        const std::string* saved;
        ~Restore() {
            --d;
            f = saved;
            c = chain;
        }
        uint32_t& c;
        uint32_t chain;
    } restore{depth, file, file, chain_, chain_};
    if (fun.file) file = fun.file;
    // The caller's optional chain does not reach into the function: in a?.b(), reading a member of
    // undefined inside b must still be a TypeError.
    chain_ = 0;
    // The new scope hangs from the scope where the function was created and not from the caller's,
    // which is what makes closures work.
    Scope scope = heap.scope(&fun.scope);
    // Keep the function's tree and scope while it runs, even if the call drops the last value holding it.
    Scope closure = fun.scope;
    const Node* body = fun.body;
    auto params = fun.params;
    for (size_t i = 0; i < params.size(); ++i) {
        const Node* p = params[i];
        if (p->kind == Kind::RestElement) {
            std::vector<V> rest;
            for (size_t k = i; k < arguments.size(); ++k) rest.push_back(std::move(arguments[k]));
            if (p->a) bind(*p->a, arr(std::move(rest)), scope);
            break;
        }
        // Missing arguments bind undefined, so that parameter defaults apply, and surplus
        // arguments are ignored. Parameters are bound in order, so a default can use those before
        // it.
        bind(*p, i < arguments.size() ? std::move(arguments[i]) : V(), scope);
    }
    if (fun.is_expression) return eval(*body, scope);
    ExecOutcome r = exec_block(body->list, scope);
    // A body that ends without a return statement gives undefined.
    return r.kind == Completion::Return ? std::move(r.value) : V();
}

V Interp::merge_objects(const V& a, const V& b) {
    std::vector<std::pair<std::string, V>> entries;
    if (a.is(V::Tag::Obj)) entries = a.as_obj().entries;
    if (b.is(V::Tag::Obj)) {
        for (const auto& entry : b.as_obj().entries) {
            // A name found in both takes b's value and moves to the end: { x: 1, y: 2 } merged
            // with { x: 3 } lists y: 2 and then x: 3. An argument that is no object counts as
            // empty.
            std::erase_if(entries, [&](const auto& e) { return e.first == entry.first; });
            entries.emplace_back(entry.first, entry.second);
        }
    }
    return obj(std::move(entries));
}

}  // namespace design_core::jsx
