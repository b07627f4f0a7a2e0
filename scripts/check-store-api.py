#!/usr/bin/env python3
"""Scan of the stores' headers: JSON stays below the stores, so nothing a store
shows (its public calls, signals, types and members) names a Qt JSON type. The
screens get records.

    check-store-api.py [PROVIDERS] [--quiet]   exit status 1 when a store shows JSON
    check-store-api.py --self-test             checks the scan on a few headers
"""
import os, re, sys

JSON = re.compile(r'\bQJson(Value|Object|Array|Document)\b')
ACCESS = re.compile(r'^\s*(public|protected|private)\s*(Q_SLOTS\s*)?:')
SIGNALS = re.compile(r'^\s*Q_SIGNALS\s*:')
OPENS = re.compile(r'\b(class|struct)\s+\w+[^;{]*\{')


def strip(text):
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text)
    return text


def shown(text):
    """(line number, line) of each line a reader of the header sees and that names JSON."""
    found = []
    # One entry per open brace: for a class or struct body its access ('public'
    # or 'private'), for any other brace None (it keeps the one outside it).
    stack = []
    for n, line in enumerate(strip(text).split('\n'), 1):
        if line.lstrip().startswith('#'):
            continue
        m = ACCESS.match(line)
        if m and stack and stack[-1] is not None:
            stack[-1] = 'public' if m.group(1) == 'public' else 'private'
            continue
        if SIGNALS.match(line) and stack and stack[-1] is not None:
            stack[-1] = 'public'
            continue
        access = next((a for a in reversed(stack) if a is not None), 'public')
        hidden = any(a == 'private' for a in stack if a is not None)
        if JSON.search(line) and access == 'public' and not hidden:
            found.append((n, line.strip()))
        opener = OPENS.search(line)
        for i, ch in enumerate(line):
            if ch == '{':
                if opener and i >= opener.end() - 1 and opener.start() <= i:
                    stack.append('private' if opener.group(1) == 'class' else 'public')
                    opener = None
                else:
                    stack.append(None)
            elif ch == '}' and stack:
                stack.pop()
    return found


SELF_TEST = [
    ('class S : public QObject {\n    Q_OBJECT\npublic:\n    QCoro::Task<QJsonValue> fetch();\n};\n', 1),
    ('class S {\npublic:\n    Person person() const;\nprivate:\n    QJsonObject _raw;\n};\n', 0),
    ('class S {\n    QJsonObject _implicitlyPrivate;\npublic:\n    int n() const;\n};\n', 0),
    ('class S {\nQ_SIGNALS:\n    void came(const QJsonArray &rows);\n};\n', 1),
    ('#include <QJsonObject>\n// returns a QJsonObject no more\nstruct Result {\n    QString id;\n};\n', 0),
    ('struct Result {\n    QJsonObject raw;\n};\n', 1),
    ('class S {\npublic:\n    void a() { if (x) { y(); } }\n    QList<QJsonObject> rows() const;\n};\n', 1),
    ('class S {\nprivate:\n    struct Held {\n        QJsonObject record;\n    };\npublic:\n    int n();\n};\n', 0),
    ('class S {\npublic:\n    using Callback = std::function<void(const QList<QJsonObject> &)>;\n};\n', 1),
]


def self_test():
    failures = 0
    for text, expected in SELF_TEST:
        got = len(shown(text))
        if got != expected:
            failures += 1
            print(f'self-test: expected {expected}, found {got} in:\n{text}')
    print(f'self-test: {len(SELF_TEST) - failures} of {len(SELF_TEST)} headers as expected')
    return 1 if failures else 0


def main(argv):
    if '--self-test' in argv:
        return self_test()
    args = [a for a in argv if not a.startswith('--')]
    root = args[0] if args else 'src/providers'
    total = 0
    for name in sorted(os.listdir(root)):
        if not name.endswith('.h'):
            continue
        for n, line in shown(open(os.path.join(root, name), encoding='utf-8').read()):
            total += 1
            print(f'  {name}:{n}: {line}')
    print(f'Store headers showing a JSON type: {total}')
    return 1 if total else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
