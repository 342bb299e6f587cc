"""The program as a Unix command: options, usage errors, exit statuses,
the standard streams outside a terminal, and what `cmake --install` puts
where."""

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
        for args in (["--help"], ["-h"], ["--he"], ["x", "--help"]):
            r = run(ctx, args, d)
            check(r.returncode == 0 and r.stdout.startswith(b"Usage: korvel [OPTION]... [BASE]...\n")
                  and r.stderr == b"", "%r: %d %r" % (args, r.returncode, r.stdout[:40]))
        for args in (["--version"], ["-V"]):
            r = run(ctx, args, d)
            lines = r.stdout.decode().split("\n")
            check(r.returncode == 0 and lines[0] == "korvel 1.6" and lines[1].startswith("Copyright")
                  and lines[2].startswith("License MIT"), "%r: %r" % (args, r.stdout))
        # Usage errors: one line naming the fault, the hint, status 2, and
        # nothing written or emptied.
        with open(os.path.join(d, "keep.ADI"), "wb") as f:
            f.write(b"precious")
        for args, fault in ((["--bogus"], b"korvel: unrecognized option '--bogus'\n"),
                            (["-c", "A", "-C", "B", "keep"], b"korvel: --contest-id and --id-comment"),
                            (["--comment=x", "keep"], b"korvel: --comment needs --column\n"),
                            (["-x", "54-60:a", "-x", "54-60:a", "-x", "54-60:a", "keep"],
                             b"korvel: --column at most twice\n"),
                            (["-o", "keep", "a", "b"], b"korvel: --output with more than one BASE\n"),
                            (["-x", "50-60:a", "keep"], b"korvel: invalid column '50-60:a'")):
            r = run(ctx, args, d)
            check(r.returncode == 2, "%r: status %d" % (args, r.returncode))
            check(r.stderr.startswith(fault) and r.stderr.endswith(b"\nTry 'korvel --help'.\n")
                  and r.stderr.count(b"\n") == 2, "%r: stderr %r" % (args, r.stderr))
            check(r.stdout == b"", "%r: stdout %r" % (args, r.stdout))
        check(sorted(os.listdir(d)) == ["keep.ADI"], "nothing written: %r" % os.listdir(d))
        check(open(os.path.join(d, "keep.ADI"), "rb").read() == b"precious", "nothing emptied")
        os.remove(os.path.join(d, "keep.ADI"))

        # The menu without a terminal: a usage error.
        r = run(ctx, [], d)
        check(r.returncode == 2 and b"terminal" in r.stderr and r.stdout == b"",
              "menu without a terminal: %d %r" % (r.returncode, r.stderr))

        # A missing log: the screen's report on stdout, the reason on stderr.
        r = run(ctx, ["nolog"], d)
        check(r.returncode == 1 and b"Run-time error 53" in r.stdout, "missing log: %r" % r.stdout)
        check(r.stderr == b"korvel: nolog.DAT: No such file or directory\n",
              "missing log stderr: %r" % r.stderr)
        check(os.listdir(d) == [], "no file written: %r" % os.listdir(d))

        # A command-line run in a pipe: status 0, the final screen as text.
        with open(os.path.join(d, "log.DAT"), "wb") as f:
            f.write(logs.small_log(2))
        r = run(ctx, ["log"], d)
        check(r.returncode == 0 and r.stderr == b"", "conversion status %d" % r.returncode)
        text = r.stdout.decode("utf-8").split("\n")
        check(text[:3] == logs.BANNER and text[8] == logs.summary(2).rstrip(),
              "final screen as text: %r" % text)
        check(os.path.exists(os.path.join(d, "log.ADI")), "log.ADI written")
    finally:
        shutil.rmtree(d, ignore_errors=True)


def test_scripting(ctx):
    """What the help promises for scripts: named files, several logs, the
    standard streams, --quiet and the worst status."""
    d = tempfile.mkdtemp(prefix="korvel-e2e-script-")
    try:
        example = open(os.path.join(ctx.examples, "contest.DAT"), "rb").read()
        expected = open(os.path.join(ctx.data, "contest.expected.adi"), "rb").read()
        for name in ("contest.DAT", "b.dat", "-odd.DAT"):
            with open(os.path.join(d, name), "wb") as f:
                f.write(example)

        # A typed extension is not doubled; -o names the output.
        r = run(ctx, ["-q", "contest.DAT", "-o", "out.adi"], d)
        check(r.returncode == 0 and r.stdout == b"" and r.stderr == b"", "quiet run: %r" % (r,))
        check(open(os.path.join(d, "out.adi"), "rb").read() == expected, "out.adi")
        r = run(ctx, ["-c", "CQWW", "-o", "cq", "contest"], d)
        check(r.returncode == 0, "contest id run: %r" % r.stderr)
        cq = open(os.path.join(d, "cq.ADI"), "rb").read()
        check(cq.count(b"<contest_id:4>CQWW<eor>") == 290, "every record has the identifier")
        r = run(ctx, ["-x", "54-64:name", "-x", "66-76:f", "contest"], d)
        check(r.returncode == 0 and b"Number of converted QSOs  290" in r.stdout,
              "two columns: %r" % r.stdout[-200:])

        # Standard input to standard output: stdout is the ADIF alone.
        r = subprocess.run([ctx.korvel, "-o", "-", "-"], cwd=d, input=example,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        check(r.returncode == 0 and r.stdout == expected, "stdin to stdout: %r" % r.stdout[:80])
        check(b"Number of converted QSOs  290" in r.stderr, "summary on stderr: %r" % r.stderr)
        r = subprocess.run([ctx.korvel, "-q", "-"], cwd=d, input=example,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        check(r.returncode == 0 and r.stdout == expected and r.stderr == b"",
              "- alone writes standard output")

        # Several logs, one missing: each converted, the worst status, one
        # line for the failure, which names the file safely quoted.
        odd = "a b\x1b[31m"
        r = run(ctx, ["b", odd, "--", "-odd"], d)
        check(r.returncode == 1, "worst status: %d" % r.returncode)
        check(r.stdout.count(b"Number of converted QSOs  290") == 2, "two summaries")
        check(r.stderr == b"korvel: 'a b'$'\\033''[31m.DAT': No such file or directory\n",
              "quoted name: %r" % r.stderr)
        check(b"\x1b" not in r.stdout + r.stderr, "no raw escape anywhere")
        check(os.path.isfile(os.path.join(d, "b.adi")) and os.path.isfile(os.path.join(d, "-odd.ADI")),
              "both logs converted: %r" % os.listdir(d))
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
        check(r.stdout.startswith(b"korvel 1.6\n"), "the installed binary runs")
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
