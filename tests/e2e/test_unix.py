"""The program as a Unix command: --help and --version, exit statuses
outside a terminal, and what `cmake --install` puts where."""

import os
import re
import shutil
import subprocess
import tempfile

import logs
from harness import check


def run(ctx, args, cwd, stdin=subprocess.DEVNULL):
    return subprocess.run([ctx.korvel] + args, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=30)


def test_help_version_and_statuses(ctx):
    d = tempfile.mkdtemp(prefix="korvel-e2e-unix-")
    try:
        r = run(ctx, ["--help"], d)
        check(r.returncode == 0 and r.stdout.startswith(b"Usage: korvel [BASE]\n"),
              "--help: %d %r" % (r.returncode, r.stdout[:40]))
        # The command line is what follows the name with leading spaces
        # removed, so this is --help too.
        r = run(ctx, ["  --help"], d)
        check(r.returncode == 0 and r.stdout.startswith(b"Usage:"), "leading spaces, then --help")
        r = run(ctx, ["--version"], d)
        check((r.returncode, r.stdout) == (0, b"korvel 1.6\n"), "--version: %r" % (r.stdout,))
        # Anything more is a base name: its log does not exist, so the
        # run-time error report, status 1, and no output file.
        for args in (["--help", "x"], ["--version", "--help"], ["--helpx"], ["-h"], ["--help "]):
            r = run(ctx, args, d)
            check(r.returncode == 1, "%r: status %d" % (args, r.returncode))
            check(b"Run-time error 53" in r.stdout, "%r: report %r" % (args, r.stdout))
        check(os.listdir(d) == [], "no file written: %r" % os.listdir(d))

        # The menu without a terminal: a usage error.
        r = run(ctx, [], d)
        check(r.returncode == 2 and b"terminal" in r.stderr and r.stdout == b"",
              "menu without a terminal: %d %r" % (r.returncode, r.stderr))

        # A command-line run in a pipe: status 0, the final screen as text.
        with open(os.path.join(d, "log.DAT"), "wb") as f:
            f.write(logs.small_log(2))
        r = run(ctx, ["log"], d)
        check(r.returncode == 0, "conversion status %d" % r.returncode)
        text = r.stdout.decode("utf-8").split("\n")
        check(text[:3] == logs.BANNER and text[8] == logs.summary(2).rstrip(),
              "final screen as text: %r" % text)
        check(os.path.exists(os.path.join(d, "log.ADI")), "log.ADI written")
    finally:
        shutil.rmtree(d, ignore_errors=True)


def test_install_layout_and_man_page(ctx):
    check(ctx.build is not None, "needs --build")
    prefix = tempfile.mkdtemp(prefix="korvel-e2e-install-")
    try:
        r = subprocess.run(["cmake", "--install", ctx.build, "--prefix", prefix],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        check(r.returncode == 0, "cmake --install: %s" % r.stdout.decode(errors="replace"))
        binary = os.path.join(prefix, "bin", "korvel")
        check(os.access(binary, os.X_OK), "bin/korvel installed and executable")
        r = subprocess.run([binary, "--version"], stdout=subprocess.PIPE)
        check(r.stdout == b"korvel 1.6\n", "the installed binary runs")
        hlp = os.path.join(prefix, "share", "korvel", "korvel.hlp")
        check(open(hlp, "rb").read() == open(os.path.join(ctx.source, "korvel.hlp"), "rb").read(),
              "share/korvel/korvel.hlp installed")
        page = os.path.join(prefix, "share", "man", "man1", "korvel.1")
        check(os.path.isfile(page), "share/man/man1/korvel.1 installed")
        man = shutil.which("man")
        groff = shutil.which("groff")
        if groff:
            # Rendered without a single warning.
            r = subprocess.run([groff, "-man", "-Tutf8", "-ww", page], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
            check(r.returncode == 0 and r.stderr == b"", "groff: %r" % r.stderr)
            rendered = r.stdout.decode("utf-8", "replace")
        elif man:
            r = subprocess.run([man, "-l", page], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=dict(os.environ, MANPAGER="cat", PAGER="cat"))
            check(r.returncode == 0, "man -l: %r" % r.stderr)
            rendered = r.stdout.decode("utf-8", "replace")
        else:
            rendered = None
        if rendered is not None:
            plain = re.sub(r".\x08", "", rendered)
            for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "MODES", "KEYS", "FILES",
                            "EXIT STATUS"):
                check("\n" + heading + "\n" in plain, "man page section %s" % heading)
            check("korvel --version" in plain and "130 for Ctrl+C" in plain,
                  "synopsis and exit statuses in the page")
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
