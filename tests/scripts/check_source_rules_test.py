#!/usr/bin/env python3
"""Runs scripts/check_source_rules.py on small scratch trees and reads its verdict."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_source_rules.py')

# A tree that keeps every rule: each folder includes only lower ones, tasks
# are awaited, returned, stored or spawned.
CLEAN_TREE = {
    'app/core/spawn.h': '''
        #pragma once
        namespace detail {
        template<typename T>
        QCoro::Task<void> spawnBody(QCoro::Task<T> task, QString label)
        {
            try {
                co_await std::move(task);
            } catch (...) {
                report(label);
            }
        }
        }
        template<typename T>
        void spawn(QCoro::Task<T> &&task, const QString &label = QString())
        {
            detail::spawnBody(std::move(task), label);
        }
        ''',
    'app/core/clock.h': '''
        #pragma once
        // Never std::regex nor removeRecursively here: this comment must not count.
        class Clock {
        public:
            static QCoro::Task<void> delay(qint64 ms);
        };
        ''',
    'app/platform/store.h': '''
        #pragma once
        #include "app/core/clock.h"
        #include <QString>
        class Store {
        public:
            QCoro::Task<bool> flushNow();
            QCoro::Task<std::optional<QVariantMap>> readMap(QString key);
            void start();
        };
        ''',
    'app/platform/store.cpp': '''
        #include "app/platform/store.h"
        #include "app/core/spawn.h"
        QCoro::Task<bool> Store::flushNow()
        {
            co_await Clock::delay(1);
            co_return true;
        }
        QCoro::Task<std::optional<QVariantMap>> Store::readMap(QString key)
        {
            const bool done = co_await flushNow();
            auto later = readMap(key);
            spawn(flushNow(), QStringLiteral("Store.flushNow"));
            if (done)
                co_return co_await std::move(later);
            QProcess process;
            process.start();
            const auto text = QStringLiteral("flushNow(); std::regex");
            co_return done ? co_await readMap(key) : std::nullopt;
        }
        ''',
    'app/ui/button.h': '''
        #pragma once
        #include "app/core/clock.h"
        #include "app/platform/store.h"
        ''',
    'app/ai/model/turn.h': '#pragma once\n#include "app/platform/store.h"\n',
    'app/remote/chat.h': '#pragma once\n#include "app/ai/model/turn.h"\n',
    'app/ai/activity/steps.h': '#pragma once\n#include "app/ai/model/turn.h"\n',
    'app/ai/controller/assistant.h': '#pragma once\n#include "app/ai/activity/steps.h"\n',
    'app/account/user.h': '#pragma once\n#include "app/remote/chat.h"\n',
    'app/project/project.h': '#pragma once\n#include "app/account/user.h"\n#include "app/ai/controller/assistant.h"\n',
    'app/shell/entry.cpp': '''
        #include "app/project/project.h"
        #include "app/core/spawn.h"
        // A slot of the same name as a coroutine: a call of it may be either.
        struct Steps {
            std::function<void()> preload;
        };
        QCoro::Task<void> Fonts::preload() { co_return; }
        void run(Store &store, Steps &steps)
        {
            spawn(store.flushNow(), QStringLiteral("flush"));
            steps.preload();
        }
        ''',
    'app/core/file_jobs.cpp': 'bool removeTreeWith(const QString &p) { return QDir(p).removeRecursively(); }\n',
    'host/main.cpp': '#include "app/shell/entry.h"\n',
    'scrivet/rope.h': '#pragma once\n#include <QString>\n',
}


def run_check(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(textwrap.dedent(text))
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckSourceRulesTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run_check(CLEAN_TREE)
        self.assertEqual(out, '')
        self.assertEqual(code, 0)

    def test_upward_includes_fail_naming_file_and_line(self):
        cases = [
            ('app/platform/navigator.cpp', '#include <QString>\n#include "app/shell/entry.h"\n', 2, 'shell'),
            ('app/core/log.h', '#include "app/platform/store.h"\n', 1, 'platform'),
            ('app/remote/sync.h', '#include "app/account/user.h"\n', 1, 'account'),
            ('app/ai/model/record.h', '#include "app/remote/chat.h"\n', 1, 'remote'),
            ('app/ui/view.h', '#include "app/ai/model/turn.h"\n', 1, 'ai/model'),
            ('app/account/login.h', '#include "app/shell/entry.h"\n', 1, 'shell'),
            ('app/ai/activity/parse.h', '#include "app/ai/controller/assistant.h"\n', 1, 'ai/controller'),
            ('app/ai/composer_bar/bar.h', '#include "app/ai/panel/panel.h"\n', 1, 'ai/panel'),
            ('scrivet/view.h', '#include "app/core/clock.h"\n', 1, 'app/core/clock.h'),
        ]
        for path, text, line, named in cases:
            with self.subTest(path=path):
                code, out = run_check(dict(CLEAN_TREE, **{path: text}))
                self.assertEqual(code, 1)
                self.assertIn('%s:%d:' % (path, line), out)
                self.assertIn(named, out)
                self.assertEqual(len(out.splitlines()), 1, out)

    def test_folder_cycles_among_equals_fail_on_every_edge(self):
        tree = dict(CLEAN_TREE)
        tree['app/account/user.h'] += '#include "app/project/project.h"\n'
        code, out = run_check(tree)
        self.assertEqual(code, 1)
        self.assertIn('app/account/user.h:3: folder cycle account -> project -> account', out)
        self.assertIn('app/project/project.h:2:', out)

        tree = dict(CLEAN_TREE)
        tree['app/platform/theme.h'] = '#include "app/ui/button.h"\n'
        code, out = run_check(tree)
        self.assertEqual(code, 1)
        self.assertIn('app/platform/theme.h:1: folder cycle', out)

    def test_regex_fails(self):
        cases = [
            ('app/remote/parse.cpp', 'bool ok(const std::string &s) { return std::regex_match(s, std::regex("a+")); }\n'),
            ('host/main.cpp', '#include <regex>\nint main() {}\n'),
            ('scrivet/find.cpp', 'std::wregex pattern;\n'),
        ]
        for path, text in cases:
            with self.subTest(path=path):
                code, out = run_check(dict(CLEAN_TREE, **{path: text}))
                self.assertEqual(code, 1)
                self.assertIn(path + ':1: std::regex', out)

    def test_recursive_deletes_outside_the_file_jobs_fail(self):
        cases = [
            ('app/project/cleanup.cpp', 'void wipe(const QString &p)\n{\n    QDir(p).removeRecursively();\n}\n', 3),
            ('app/core/file_jobs_extra.cpp', 'bool ok = dir.removeRecursively();\n', 1),
            ('app/shell/updater.cpp', '#include <QDir>\nconst auto remove = &QDir::removeRecursively;\n', 2),
        ]
        for path, text, line in cases:
            with self.subTest(path=path):
                code, out = run_check(dict(CLEAN_TREE, **{path: text}))
                self.assertEqual(code, 1)
                self.assertIn('%s:%d: removeRecursively runs only in app/core/file_jobs.cpp' % (path, line), out)
                self.assertEqual(len(out.splitlines()), 1, out)
        # The tools outside the program are not held to it.
        code, out = run_check(dict(CLEAN_TREE, **{'host/clean.cpp': 'void f() { QDir(p).removeRecursively(); }\n'}))
        self.assertEqual(out, '')
        self.assertEqual(code, 0)

    def test_bare_coroutine_calls_fail(self):
        body = '''
            #include "app/platform/store.h"
            void Pump::go(Store &store, bool again)
            {
                store.flushNow();
                if (again)
                    Store().readMap(QStringLiteral("k"));
                else
                    (void)store.flushNow();
                switch (1) {
                case 1: store.readMap(
                    QStringLiteral("k"));
                }
                auto later = [&] { store.flushNow(); };
                Clock::delay(5);
            }
            '''
        code, out = run_check(dict(CLEAN_TREE, **{'app/account/pump.cpp': body}))
        self.assertEqual(code, 1)
        for line, name in [(5, 'flushNow'), (7, 'readMap'), (9, 'flushNow'), (11, 'readMap'),
                           (14, 'flushNow'), (15, 'delay')]:
            self.assertIn('app/account/pump.cpp:%d: %s() returns a QCoro::Task that is dropped' % (line, name), out)
        self.assertEqual(len(out.splitlines()), 6, out)

    def test_calls_that_keep_the_task_pass(self):
        body = '''
            #include "app/platform/store.h"
            #include "app/core/spawn.h"
            QCoro::Task<bool> Pump::go(Store &store, bool again)
            {
                co_await store.flushNow();
                auto kept = store.flushNow();
                spawn(store.readMap(QStringLiteral("k")), QStringLiteral("Pump.read"));
                const bool value = again ? co_await store.flushNow() : false;
                co_return co_await store.flushNow();
            }
            QCoro::Task<bool> Pump::pass(Store &store) { return store.flushNow(); }
            '''
        code, out = run_check(dict(CLEAN_TREE, **{'app/account/pump.cpp': body}))
        self.assertEqual(out, '')
        self.assertEqual(code, 0)

    def test_co_await_in_a_condition_fails(self):
        body = '''
            #include "app/platform/store.h"
            QCoro::Task<bool> Pump::go(Store &store)
            {
                if (co_await store.flushNow())
                    co_return true;
                if (!co_await store.flushNow()) {}
                if (const std::optional<QVariantMap> map = co_await store.readMap(QStringLiteral("k")))
                    co_return true;
                while (co_await
                       store.flushNow()) {}
                switch (co_await store.flushNow()) {}
                if (ready(u'/') && co_await store.flushNow()) {}
                co_return false;
            }
            '''
        code, out = run_check(dict(CLEAN_TREE, **{'app/account/pump.cpp': body}))
        self.assertEqual(code, 1)
        for line, word in [(5, 'if'), (7, 'if'), (8, 'if'), (10, 'while'), (12, 'switch'), (13, 'if')]:
            self.assertIn('app/account/pump.cpp:%d: co_await in the condition of %s' % (line, word), out)
        self.assertEqual(len(out.splitlines()), 6, out)

    def test_awaited_locals_and_quoted_conditions_pass(self):
        body = '''
            #include "app/platform/store.h"
            QCoro::Task<bool> Pump::go(Store &store, const QString &path)
            {
                const bool flushed = co_await store.flushNow();
                if (flushed && path.endsWith(u'/') && 1'000 > 0)
                    co_return co_await store.flushNow();
                // if (co_await store.flushNow()) in a comment
                if (path == QStringLiteral("if (co_await x)"))
                    co_return false;
                co_return flushed;
            }
            '''
        code, out = run_check(dict(CLEAN_TREE, **{'app/account/pump.cpp': body}))
        self.assertEqual(out, '')
        self.assertEqual(code, 0)


if __name__ == '__main__':
    unittest.main()
