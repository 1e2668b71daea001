"""Every Python block of docs/python.md is a piece of an example the tests run."""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_every_block_of_the_guide_is_in_an_example():
    guide = (ROOT / "docs" / "python.md").read_text()
    examples = [p.read_text() for p in sorted((ROOT / "examples" / "python").glob("*.py"))]
    blocks = re.findall(r"```python\n(.*?)```", guide, re.S)
    assert blocks
    for block in blocks:
        assert any(block in text for text in examples), block
