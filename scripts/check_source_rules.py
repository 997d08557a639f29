#!/usr/bin/env python3
"""Checks the source rules a compiler does not see; ctest runs it on the tree.

Usage: check_source_rules.py [ROOT]   (ROOT defaults to the repository)

Each finding is printed as "path:line: message"; the exit code is 1 when there
is any. Five rules:

1. Folders depend downwards only. The ranks, lowest first:
     core; platform and ui; ai/model; remote; the feature folders (every other
     folder of app/, the ai/ folders other than ai/model included); shell.
   A file includes nothing of a higher rank. Folders of the same rank may use
   each other but never in a cycle. Inside ai/ the folders follow one order
   (AI_ORDER below): a folder includes only those before it. host/ may include
   anything; scrivet/ (the editor library) never includes app/. Tests are not
   checked: a test program may reach any layer it tests.

2. No std::regex (nor <regex>) in app/, host/ or scrivet/.

3. No coroutine started bare. A call to a function that returns a QCoro::Task
   must be awaited, returned, stored or handed to spawn(); a call that forms a
   whole statement drops the task with whatever it throws. The check:
   - collects the names of functions declared or defined with a QCoro::Task
     return type in the scanned folders;
   - drops the names a call could also reach elsewhere: functions declared
     there with another return type, variables or members of a callable type
     (std::function, an alias of it, auto), and common Qt and standard member
     names (QT_NAMES), since a grep cannot tell which one a call reaches;
   - drops the coroutines whose every definition opens with a try block that
     has a catch (...): they lose nothing when started bare (spawn's own body,
     the race and single-flight drivers);
   - flags a call of a remaining name (bare, qualified or through a member
     chain such as `instance().save()`) that is a whole statement: it starts
     a statement (after `;`, `{`, `}`, `else`, a label or the condition of
     if/for/while) and ends with `;`. A cast to void counts as bare too.
   Limits: it reads text, not types. It does not see a task stored in a
   variable and never awaited, a task dropped inside a larger expression, a
   call through a function pointer or std::function, nor a bare call of a
   coroutine whose name is ambiguous in the sense above (a `flush()` that
   returns a task goes unseen because QIODevice has one). A try block that
   catches everything is trusted even when code after it could throw. A
   method of a class outside the scanned folders that shares a coroutine's
   name and is called as a statement would be flagged: add its name to
   QT_NAMES. Macros are not expanded.

4. Recursive deletes go through the file-job helper. removeRecursively appears
   in app/ only in app/core/file_jobs.cpp, whose removeTree runs it on a worker
   and is awaited: on the UI thread a build or node_modules tree stops the
   window for seconds. Comments and strings do not count.

5. No co_await in the condition of an if, while or switch. g++ 12 mis-builds
   some of these forms (`if (!co_await a)` followed by `co_return co_await b`
   resumed a caller's frame after it was freed), so none is written: await
   into a local first, then test the local. `if (auto v = co_await task)`
   counts too. Comments and strings do not count.
"""

import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.cxx', '.inl')
CHECKED_TOPS = ('app', 'host', 'scrivet')

LOW_RANKS = {'core': 0, 'platform': 1, 'ui': 1, 'ai/model': 2, 'remote': 3}
FEATURE_RANK = 4
SHELL_RANK = 5
AI_ORDER = ['model', 'markup', 'activity', 'composer', 'sessions', 'controller', 'runner',
            'blocks', 'composer_bar', 'panel']

# Members of Qt and standard classes whose names the project's coroutines
# share; a member call of one of these is taken to be the library's.
QT_NAMES = {
    'start', 'stop', 'close', 'open', 'write', 'read', 'flush', 'wait', 'exec', 'run', 'show', 'hide',
    'clear', 'reset', 'load', 'save', 'remove', 'insert', 'append', 'update', 'connect', 'disconnect',
    'abort', 'kill', 'terminate', 'waitForFinished', 'deleteLater', 'commit', 'cancel', 'finish',
    'release', 'resize', 'lock', 'unlock', 'accept', 'reject', 'done', 'get', 'post', 'put', 'emplace',
}

INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.MULTILINE)
REGEX_RE = re.compile(r'\bstd::w?regex\w*|#\s*include\s*<regex>')
TASK_RE = re.compile(r'\bQCoro::Task\s*<')
IDENT_RE = re.compile(r'[A-Za-z_]\w*')
CONTROL_WORDS = {'if', 'for', 'while', 'switch'}
TREE_REMOVAL_RE = re.compile(r'\bremoveRecursively\b')
TREE_REMOVAL_HOME = 'app/core/file_jobs.cpp'
CONDITION_RE = re.compile(r'\b(if|while|switch)\s*(?:constexpr\s*)?\(')
CO_AWAIT_RE = re.compile(r'\bco_await\b')
NOT_A_TYPE = {'return', 'co_return', 'co_await', 'co_yield', 'new', 'delete', 'throw', 'else', 'case',
              'goto', 'sizeof', 'typeid', 'decltype', 'operator', 'emit'}


def strip_code(text, keep_includes=False):
    """Blanks comments and string/char literals, keeping offsets and lines."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '/' and i + 1 < n and text[i + 1] == '/':
            j = text.find('\n', i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = ' '
            i = j
        elif c == '/' and i + 1 < n and text[i + 1] == '*':
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != '\n':
                    out[k] = ' '
            i = j
        elif c == 'R' and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s]{0,16})\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(')' + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            for k in range(i + 1, j):
                if out[k] != '\n':
                    out[k] = ' '
            i = j
        elif c in '"\'':
            if c == '\'' and i > 0 and text[i - 1].isalnum():
                # A digit separator (1'000, 0xFF'FF) follows a number; a
                # prefixed character literal (u'/', L'x') follows a letter.
                k = i - 1
                while k > 0 and (text[k - 1].isalnum() or text[k - 1] == '_'):
                    k -= 1
                if text[k].isdigit():
                    i += 1
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            for k in range(i + 1, min(j, n)):
                out[k] = ' '
            i = j + 1
        else:
            i += 1
    stripped = ''.join(out)
    if keep_includes:
        # Include paths are string literals; put them back.
        stripped = INCLUDE_RE.sub(lambda m: text[m.start():m.end()], stripped)
    return stripped


_STRIPPED = {}


def stripped_of(path, text, keep_includes=False):
    key = (path, keep_includes)
    if key not in _STRIPPED:
        _STRIPPED[key] = strip_code(text, keep_includes)
    return _STRIPPED[key]


def line_of(text, offset):
    return text.count('\n', 0, offset) + 1


def source_files(root):
    for top in CHECKED_TOPS:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(dirpath, name)
                    yield os.path.relpath(path, root).replace(os.sep, '/')


def folder_of(relpath):
    """app/<x>/... -> "x" ("ai/<y>" inside ai); host/scrivet by their top."""
    parts = relpath.split('/')
    if parts[0] != 'app':
        return parts[0]
    if len(parts) < 3:
        return None  # a file directly in app/
    if parts[1] == 'ai':
        return 'ai/' + parts[2] if len(parts) >= 4 else None
    return parts[1]


def rank_of(folder):
    if folder in LOW_RANKS:
        return LOW_RANKS[folder]
    if folder == 'shell':
        return SHELL_RANK
    return FEATURE_RANK


# Layering --------------------------------------------------------------------

def check_includes(root, files, texts):
    findings = []
    edges = {}  # (from, to) -> first (path, line) between same-rank folders
    for path in files:
        text = texts[path]
        stripped = stripped_of(path, text, keep_includes=True)
        source_folder = folder_of(path)
        for m in INCLUDE_RE.finditer(stripped):
            target = m.group(1)
            line = line_of(stripped, m.start())
            if path.startswith('scrivet/'):
                if target.startswith('app/'):
                    findings.append((path, line, 'the editor library includes the application: ' + target))
                continue
            if path.startswith('host/') or source_folder is None or not target.startswith('app/'):
                continue
            target_folder = folder_of(target)
            if target_folder is None or target_folder == source_folder:
                continue
            source_rank, target_rank = rank_of(source_folder), rank_of(target_folder)
            if target_rank > source_rank:
                findings.append((path, line, 'folder %s includes %s from the higher folder %s'
                                 % (source_folder, target, target_folder)))
                continue
            if source_folder.startswith('ai/') and target_folder.startswith('ai/'):
                s, t = source_folder[3:], target_folder[3:]
                if s in AI_ORDER and t in AI_ORDER and AI_ORDER.index(t) > AI_ORDER.index(s):
                    findings.append((path, line, 'ai folder %s includes %s from %s, which comes after it'
                                     % (source_folder, target, target_folder)))
                    continue
            if target_rank == source_rank:
                edges.setdefault((source_folder, target_folder), (path, line))
    findings.extend(cycle_findings(edges))
    return findings


def cycle_findings(edges):
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    findings = []
    for component in strongly_connected(graph):
        if len(component) < 2:
            continue
        cycle = one_cycle(graph, component)
        names = ' -> '.join(cycle + [cycle[0]])
        for a, b in zip(cycle, cycle[1:] + cycle[:1]):
            path, line = edges[(a, b)]
            findings.append((path, line, 'folder cycle %s: %s includes %s' % (names, a, b)))
    return findings


def strongly_connected(graph):
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            result.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def one_cycle(graph, component):
    """A shortest cycle through the component's first folder."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(graph[v]):
            if w not in members:
                continue
            if w == start:
                path = [v]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path))
            if w not in previous:
                previous[w] = v
                queue.append(w)
    return component


# std::regex -------------------------------------------------------------------

def check_regex(files, texts):
    findings = []
    for path in files:
        stripped = stripped_of(path, texts[path], keep_includes=True)
        for m in REGEX_RE.finditer(stripped):
            findings.append((path, line_of(stripped, m.start()),
                             'std::regex is not used here; use QRegularExpression'))
    return findings


# Recursive deletes ---------------------------------------------------------------

def check_tree_removal(files, texts):
    findings = []
    for path in files:
        if not path.startswith('app/') or path == TREE_REMOVAL_HOME:
            continue
        stripped = stripped_of(path, texts[path])
        for m in TREE_REMOVAL_RE.finditer(stripped):
            findings.append((path, line_of(stripped, m.start()),
                             'removeRecursively runs only in %s: co_await FileJobs::removeTree' % TREE_REMOVAL_HOME))
    return findings


# co_await in a condition --------------------------------------------------------

def check_awaited_conditions(files, texts):
    findings = []
    for path in files:
        stripped = stripped_of(path, texts[path])
        for m in CONDITION_RE.finditer(stripped):
            open_paren = m.end() - 1
            close = skip_forward_balanced(stripped, open_paren)
            if close < 0:
                continue
            awaited = CO_AWAIT_RE.search(stripped, open_paren, close)
            if awaited:
                findings.append((path, line_of(stripped, awaited.start()),
                                 'co_await in the condition of %s: await into a local first (g++ 12)' % m.group(1)))
    return findings


# Coroutines started bare --------------------------------------------------------

def skip_angle(text, i):
    """From the index of a '<', the index after its matching '>'."""
    depth = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
            if depth == 0:
                return i + 1
        elif c in ';{}':
            return -1
        i += 1
    return -1


def declared_name_after(text, i):
    """The function name declared at text[i:] ("Class::name (" or "name ("), else None."""
    m = re.match(r'\s*((?:[A-Za-z_]\w*\s*::\s*)*)([A-Za-z_]\w*)\s*\(', text[i:])
    if not m:
        return None
    name = m.group(2)
    return None if name == 'operator' else name


OTHER_FUNCTION_RE = re.compile(
    r'(?:^|[;{}:])\s*(?:(?:static|virtual|inline|constexpr|explicit|friend|\[\[nodiscard\]\])\s+)*'
    r'([A-Za-z_][\w:]*(?:\s*<[^;{}()]*>)?[\s*&]+)((?:[A-Za-z_]\w*\s*::\s*)*)([A-Za-z_]\w*)\s*\(',
    re.MULTILINE)
# "<type> name;", "<type> name = ...", "<type> name{...}": a variable or a
# member; when its type is callable (std::function, an alias of it, a
# lambda's auto), a call of the name may reach it instead.
VARIABLE_RE = re.compile(r'([A-Za-z_][\w:]*\s*(?:<[^;{}]*>)?[\s*&]+)([A-Za-z_]\w*)\s*(?:;|=(?!=)|\{)')


def type_word(type_text):
    m = re.match(r'[A-Za-z_][\w:]*', type_text.strip())
    return m.group(0) if m else ''


def body_catches_everything(text, brace):
    """Whether the body opening at `brace` starts with a try block that has a catch (...)."""
    m = re.match(r'\{\s*try\s*\{', text[brace:])
    if not m:
        return False
    i = skip_forward_balanced(text, brace + m.end() - 1)
    while i > 0:
        handler = re.match(r'\s*catch\s*\(', text[i:])
        if not handler:
            return False
        open_paren = i + handler.end() - 1
        close = skip_forward_balanced(text, open_paren)
        if close < 0:
            return False
        if text[open_paren + 1:close - 1].strip() == '...':
            return True
        block = re.match(r'\s*\{', text[close:])
        if not block:
            return False
        i = skip_forward_balanced(text, close + block.end() - 1)
    return False


CALLABLE_ALIAS_RE = re.compile(r'\busing\s+([A-Za-z_]\w*)\s*=\s*std::function\b')


def coroutine_names(paths, texts):
    task_names, other_names = set(), set()
    definitions = {}  # name -> [catches everything?] per definition
    callable_types = {'std::function', 'function', 'auto'}
    for path in paths:
        callable_types.update(CALLABLE_ALIAS_RE.findall(stripped_of(path, texts[path])))
    for path in paths:
        stripped = stripped_of(path, texts[path])
        for m in TASK_RE.finditer(stripped):
            end = skip_angle(stripped, m.end() - 1)
            if end < 0:
                continue
            name = declared_name_after(stripped, end)
            if not name:
                continue
            task_names.add(name)
            open_paren = stripped.index('(', end)
            close = skip_forward_balanced(stripped, open_paren)
            body = re.match(r'[\s\w&]*\{', stripped[close:]) if close > 0 else None
            if body:
                definitions.setdefault(name, []).append(
                    body_catches_everything(stripped, close + body.end() - 1))
        for m in OTHER_FUNCTION_RE.finditer(stripped):
            type_text = m.group(1)
            if type_word(type_text) in NOT_A_TYPE or 'QCoro::Task' in type_text:
                continue
            other_names.add(m.group(3))
        for m in VARIABLE_RE.finditer(stripped):
            word = type_word(m.group(1))
            if word in callable_types or word.split('::')[-1] in callable_types:
                other_names.add(m.group(2))
    # A coroutine that catches everything itself loses nothing when started
    # bare (spawn's own body, the race and single-flight drivers).
    guarded = {name for name, bodies in definitions.items() if all(bodies)}
    return task_names - other_names - QT_NAMES - guarded


def skip_back_balanced(text, i, open_char, close_char):
    """From the index of a closing bracket, the index of its opening one."""
    depth = 0
    while i >= 0:
        c = text[i]
        if c == close_char:
            depth += 1
        elif c == open_char:
            depth -= 1
            if depth == 0:
                return i
        i -= 1
    return -1


def skip_forward_balanced(text, i):
    """From the index of a '(', the index after its matching ')'."""
    depth = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return -1


def back_skip_space(text, i):
    while i >= 0 and text[i].isspace():
        i -= 1
    return i


def word_before(text, i):
    """The identifier ending at index i (inclusive), with its start."""
    j = i
    while j >= 0 and (text[j].isalnum() or text[j] == '_'):
        j -= 1
    return text[j + 1:i + 1], j + 1


def chain_start(text, name_start):
    """Walks back over `a.b()->c<T>().` and `X::` before a called name."""
    i = name_start
    while True:
        j = back_skip_space(text, i - 1)
        if j >= 1 and text[j - 1:j + 1] in ('->', '::'):
            j -= 2
        elif j >= 0 and text[j] == '.':
            j -= 1
        else:
            return i
        j = back_skip_space(text, j)
        # The receiver: calls, subscripts and template arguments, then a name.
        while j >= 0 and text[j] in ')]>':
            opening = {')': '(', ']': '[', '>': '<'}[text[j]]
            j = skip_back_balanced(text, j, opening, text[j])
            if j < 0:
                return i
            j = back_skip_space(text, j - 1)
        word, start = word_before(text, j)
        if not word:
            return i
        i = start


def starts_statement(text, i):
    """Whether a statement can begin at index i."""
    j = back_skip_space(text, i - 1)
    if j < 0:
        return True
    c = text[j]
    if c in ';{}':
        return True
    if c == ':':
        return ends_label(text, j)
    if c.isalnum() or c == '_':
        word, _ = word_before(text, j)
        return word in ('else', 'do')
    if c == ')':
        opening = skip_back_balanced(text, j, '(', ')')
        if opening < 0:
            return False
        inside = text[opening + 1:j].strip()
        if inside == 'void':
            return starts_statement(text, opening)  # (void)call(); drops the task too
        k = back_skip_space(text, opening - 1)
        word, _ = word_before(text, k)
        return word in CONTROL_WORDS
    return False


def ends_label(text, colon):
    """Whether the ':' at `colon` ends a label (case, default, access, goto),
    not a conditional expression, a qualifier or a range-for."""
    if colon > 0 and text[colon - 1] == ':' or colon + 1 < len(text) and text[colon + 1] == ':':
        return False
    k = back_skip_space(text, colon - 1)
    word, word_start = word_before(text, k)
    if word in ('public', 'private', 'protected', 'default', 'signals', 'slots'):
        return True
    # Back to the start of the statement: a "case" there makes it a label.
    i = colon - 1
    depth = 0
    while i >= 0 and not (depth == 0 and text[i] in ';{}'):
        if text[i] in ')]':
            depth += 1
        elif text[i] in '([':
            depth -= 1
            if depth < 0:
                return False
        elif text[i] == '?' and depth == 0:
            return False
        i -= 1
    statement = text[i + 1:colon].strip()
    if re.match(r'case\b', statement):
        return True
    return bool(word) and statement == word  # a goto label


def check_bare_coroutines(files, texts):
    names = coroutine_names(files, texts)
    if not names:
        return []
    call_re = re.compile(r'\b(' + '|'.join(sorted(map(re.escape, names))) + r')\s*(?:<[^;{}()]*>\s*)?\(')
    findings = []
    for path in files:
        stripped = stripped_of(path, texts[path])
        for m in call_re.finditer(stripped):
            name_start = m.start(1)
            open_paren = m.end() - 1
            close = skip_forward_balanced(stripped, open_paren)
            if close < 0:
                continue
            after = close
            while after < len(stripped) and stripped[after].isspace():
                after += 1
            if after >= len(stripped) or stripped[after] != ';':
                continue
            start = chain_start(stripped, name_start)
            # A declaration "Type name(...);" has a type word, not a statement start.
            if not starts_statement(stripped, start):
                continue
            findings.append((path, line_of(stripped, name_start),
                             '%s() returns a QCoro::Task that is dropped: co_await it or start it with spawn()'
                             % m.group(1)))
    return findings


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    files = list(source_files(root))
    texts = {}
    for path in files:
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            texts[path] = f.read()
    findings = (check_includes(root, files, texts) + check_regex(files, texts) + check_bare_coroutines(files, texts)
                + check_tree_removal(files, texts) + check_awaited_conditions(files, texts))
    for path, line, message in sorted(set(findings)):
        print('%s:%d: %s' % (path, line, message))
    if findings:
        print('%d finding(s) in %s' % (len(set(findings)), root), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
