#!/usr/bin/env python3
"""Finds coroutines that return an object that outlives them as it stands.

    check-co-return.py [DIR...]      exit status 1 when one is found (default: src)
    check-co-return.py --self-test   checks the rules on a table of snippets

QCoro's task promise takes a returned lvalue by forwarding reference and moves
from it, so `co_return _user;` leaves the member empty. A coroutine returns a
local, a value parameter, a temporary or an explicit copy, never

    a member (`_name`, `this->...`, `*this`) or a name that is not a local,
    a reference parameter or a non-const reference local,
    a lambda capture,
    what a pointer, a smart pointer or a non-const iterator points at.

A `const` object is copied, not moved, and passes.
"""
import os, re, sys

RETURN = re.compile(r'\bco_return\s+(\*\s*)?(this\b|[A-Za-z_]\w*)((?:\s*(?:\.|->)\s*[A-Za-z_]\w*)*)\s*;')
CONTROL = {'if', 'for', 'while', 'switch', 'catch', 'return', 'co_return', 'co_await', 'sizeof', 'decltype',
           'alignof', 'noexcept', 'requires', 'static_assert', 'Q_FOREACH'}
NOT_A_TYPE = {'return', 'co_return', 'co_await', 'co_yield', 'delete', 'throw', 'else', 'case', 'goto'}
POINTEE = re.compile(r'make_shared|make_unique|shared_ptr|unique_ptr|QSharedPointer|QScopedPointer|'
                     r'QPointer|\bnew\b|\.find\(|->find\(|\.begin\(|\.end\(|\.data\(')
CONST_POINTEE = re.compile(r'constFind\(|cbegin\(|constBegin\(|cend\(|constEnd\(|\bconst\b[^=]*\*')


def strip(text):
    """Comments and literals blanked, line breaks kept, so offsets still match."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i)); i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c in '"\'' and not (c == "'" and i > 0 and text[i - 1].isalnum()):  # 1'000 is a digit separator
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + ' ' * (j - i - 2) + c if j - i >= 2 else ' ' * (j - i)); i = j
        else:
            out.append(c); i += 1
    return ''.join(out)


def match_back(text, close, opening, closing):
    depth = 0
    for i in range(close, -1, -1):
        if text[i] == closing:
            depth += 1
        elif text[i] == opening:
            depth -= 1
            if depth == 0:
                return i
    return -1


def word_before(text, i):
    m = re.search(r'([A-Za-z_]\w*|\])\s*$', text[:i])
    return m.group(1) if m else ''


class Scope:
    def __init__(self, start, params, captures):
        self.start, self.params, self.captures = start, params, captures  # captures: None outside a lambda


def function_scope(text, brace):
    """The parameters and captures when the `{` at `brace` opens a function or lambda body."""
    head = text[:brace].rstrip()
    head = re.sub(r'(->\s*[\w:<>,\s*&]+|\b(const|noexcept|override|final|mutable)\b\s*)*$', '', head).rstrip()
    if head.endswith(']'):  # [captures] { ... }
        open_ = match_back(head, len(head) - 1, '[', ']')
        return Scope(brace, '', head[open_ + 1:-1])
    if not head.endswith(')'):
        return None
    open_ = match_back(head, len(head) - 1, '(', ')')
    if open_ < 0:
        return None
    before = word_before(head, open_)
    if before in CONTROL or before == '':
        return None
    params = head[open_ + 1:-1]
    if before == ']':
        cap_end = len(head[:open_].rstrip()) - 1
        cap_open = match_back(head, cap_end, '[', ']')
        return Scope(brace, params, head[cap_open + 1:cap_end])
    return Scope(brace, params, None)


def enclosing_function(text, pos):
    depth, i = 0, pos
    while i > 0:
        i -= 1
        if text[i] == '}':
            depth += 1
        elif text[i] == '{':
            if depth:
                depth -= 1
                continue
            scope = function_scope(text, i)
            if scope:
                return scope
    return None


def split_top(text):
    parts, depth, cur = [], 0, ''
    for c in text:
        if c in '(<[{':
            depth += 1
        elif c in ')>]}':
            depth -= 1
        if c == ',' and depth == 0:
            parts.append(cur); cur = ''
        else:
            cur += c
    if cur.strip():
        parts.append(cur)
    return parts


def open_blocks_only(body):
    """`body` with the blocks that closed before its end blanked: their locals are gone."""
    chars, stack = list(body), []
    for i, c in enumerate(body):
        if c == '{':
            stack.append(i)
        elif c == '}' and stack:
            opened = stack.pop()
            for j in range(opened + 1, i):
                if chars[j] != '\n':
                    chars[j] = ' '
    return ''.join(chars)


def declaration(body, name):
    """The text of the last local declaration of `name` in `body` up to the name, and its initializer."""
    body = open_blocks_only(body)
    found = None
    for m in re.finditer(r'\b' + re.escape(name) + r'\s*([=;{(:,)\[])', body):
        start = max(body.rfind(ch, 0, m.start()) for ch in ';{}(,')
        head = body[start + 1:m.start()]
        typed = re.search(r'([A-Za-z_][\w:]*\s*(<.*>)?|\])\s*[*&]*\s*$', head)
        if not typed or typed.group(1).strip() in NOT_A_TYPE or '=' in head or re.search(r'(\.|->)\s*$', head):
            continue
        end = body.find(';', m.end())
        found = (head, body[m.end() - 1:end if end >= 0 else len(body)])
    binding = re.compile(r'\b(?:const\s+)?auto\s*(&{0,2})\s*\[[^\]]*\b' + re.escape(name) + r'\b[^\]]*\]')
    for m in binding.finditer(body):
        found = (m.group(0), '')
    return found


def is_reference(type_text):
    return bool(re.search(r'&', type_text)) and not re.search(r'\bconst\b', type_text)


def verdict(text, m):
    """Why the co_return at match `m` returns an object that outlives the coroutine, or None."""
    deref, root = bool(m.group(1)), m.group(2)
    if root in {'nullptr', 'true', 'false'}:
        return None
    if root == 'this':
        return 'the object itself'
    if re.match(r'_[a-z]', root):
        return 'a member'
    scope = enclosing_function(text, m.start())
    if scope is None:
        return None
    body = text[scope.start:m.start()]
    local = declaration(body, root)
    if local:
        head, init = local
        if is_reference(head):
            return 'a reference local'
        if deref and not CONST_POINTEE.search(head + init) and ('*' in head or POINTEE.search(init)):
            return 'what a pointer points at'
        return None
    for param in split_top(scope.params):
        param = param.split('=')[0]
        pm = re.search(r'\b' + re.escape(root) + r'\s*$', param.strip())
        if not pm:
            continue
        type_text = param.strip()[:pm.start()]
        if is_reference(type_text):
            return 'a reference parameter'
        if deref and '*' in type_text and 'const' not in type_text:
            return 'what a pointer parameter points at'
        return None
    if scope.captures is not None:
        return 'a lambda capture'
    return 'not a local'


def scan(path):
    raw = open(path, encoding='utf-8', errors='replace').read()
    text = strip(raw)
    for m in RETURN.finditer(text):
        why = verdict(text, m)
        if why:
            line = text.count('\n', 0, m.start()) + 1
            yield line, ' '.join(raw[m.start():m.end()].split()), why


SELF_TEST = [
    # (snippet, the finding expected, or None)
    ('Task<std::optional<QJsonObject>> A::f() { co_await g(); co_return _user; }', 'a member'),
    ('Task<A> A::f() { co_return *this; }', 'the object itself'),
    ('Task<int> A::f() { co_return this->count; }', 'the object itself'),
    ('Task<QString> f(QString &text) { co_return text; }', 'a reference parameter'),
    ('Task<QString> f(const QString &text) { co_return text; }', None),
    ('Task<QString> f(QString text) { co_return text; }', None),
    ('auto l = [&value]() -> Task<int> { co_return value; };', 'a lambda capture'),
    ('auto l = [=]() -> Task<int> { co_return value; };', 'a lambda capture'),
    ('auto l = [v = x]() mutable -> Task<int> { co_return v; };', 'a lambda capture'),
    ('auto l = [this]() -> Task<int> { int n = 2; co_return n; };', None),
    ('auto l = [this]() -> Task<bool> { co_return true; };', None),
    ('Task<R> f() { R result; if (x) { co_return result; } co_return result; }', None),
    ('Task<R> f() { const auto [a, b] = g(); co_return a; }', None),
    ('Task<R> f() { auto &ref = _rows[0]; co_return ref; }', 'a reference local'),
    ('Task<R> f() { const auto &ref = _rows[0]; co_return ref; }', None),
    ('Task<std::optional<T>> f() { auto chosen = std::make_shared<std::optional<T>>(); co_return *chosen; }',
     'what a pointer points at'),
    ('Task<std::optional<T>> f() { std::optional<T> chosen; co_return *chosen; }', None),
    ('Task<S> f() { const auto found = _map.constFind(k); co_return *found; }', None),
    ('Task<S> f() { auto found = _map.find(k); co_return *found; }', 'what a pointer points at'),
    ('Task<S> f() { Reply reply = co_await g(); co_return reply.body; }', None),
    ('Task<S> f() { co_return g_cache; }', 'not a local'),
    ('Task<S> f() { if (ok) { S s; } co_return s; }', 'not a local'),
    ('Task<S> f() { co_return std::optional<S>(_user); }', None),
    ('Task<int> f() { co_return count(); }', None),
    ('Task<S> f() { // co_return _user;\n co_return S(); }', None),
]


def self_test():
    failures = 0
    for snippet, expected in SELF_TEST:
        text = strip(snippet)
        got = [why for why in (verdict(text, m) for m in RETURN.finditer(text)) if why]
        if got != ([expected] if expected else []):
            failures += 1
            print(f'self-test: expected {expected or "no finding"}, got {got or "none"}: {snippet}')
    print(f'self-test: {len(SELF_TEST) - failures} of {len(SELF_TEST)} snippets as expected')
    return 1 if failures else 0


def main(argv):
    if '--self-test' in argv:
        return self_test()
    roots = [a for a in argv if not a.startswith('--')] or ['src']
    found = 0
    for root in roots:
        for d, _, files in os.walk(root):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(d, name)
                for line, what, why in scan(path):
                    found += 1
                    print(f'{path}:{line}: {what}   ({why}: return a copy)')
    print(f'Coroutines returning an object that outlives them: {found}')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
