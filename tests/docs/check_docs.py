"""Keeps README.md and docs/*.md true to the repository: a code block marked
<!-- file: PATH --> must be PATH's text, and every line of a ```sh block that begins with
build/ or printf must run (bash, from the source directory, build/ being the build's program
directory) with exit status 0, or the status a trailing "# status N" names.

    check_docs.py SOURCE_DIR PROGRAM_DIR
"""
import re
import subprocess
import sys
from pathlib import Path

BLOCK = re.compile(r"^(?:<!-- file: (\S+) -->\n)?```(\w*)\n(.*?)^```$", re.M | re.S)


def check(page: Path, source: Path, programs: Path) -> list[str]:
    faults = []
    name = page.relative_to(source)
    for m in BLOCK.finditer(page.read_text()):
        path, language, text = m.groups()
        if path and (source / path).read_text() != text:
            faults.append(f"{name}: the block of {path} differs from the file")
        if language != "sh":
            continue
        for line in text.splitlines():
            if not line.startswith(("build/", "printf ")):
                continue
            command, _, comment = line.partition("# ")
            status = re.fullmatch(r"status (\d+)\s*", comment)
            command = re.sub(r"(?<![\w./-])build/", f"{programs}/", command)
            run = subprocess.run(["bash", "-c", command], cwd=source, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True, timeout=600)
            expected = int(status.group(1)) if status else 0
            if run.returncode != expected:
                faults.append(f"{name}: `{line}` exits with {run.returncode}, not {expected}: "
                              f"{run.stderr.strip()[:300]}")
    return faults


def main() -> int:
    source, programs = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    pages = [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    faults = [fault for page in pages for fault in check(page, source, programs)]
    print("\n".join(faults) or f"{len(pages)} pages checked")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
