"""Neovim (Debian's, headless) as a real client: hover and a quick fix applied to a
Markdown file, which the test then reads."""
import os
import shutil
import subprocess

import pytest

from quorlex_lsp import CLI, ENGLISH

NVIM = shutil.which("nvim")


@pytest.mark.skipif(NVIM is None and not os.environ.get("CI"), reason="no nvim (Debian: neovim)")
def test_neovim_hovers_and_applies_a_synonym(tmp_path):
    document = tmp_path / "notes.md"
    document.write_text("# Notes\n\nWe were Happy with `happy` and the result.\n")
    hover = tmp_path / "hover.txt"
    env = dict(os.environ, QUORLEX_CLI=CLI, QUORLEX_ENGLISH=ENGLISH, QUORLEX_FILE=str(document),
               QUORLEX_HOVER=str(hover), QUORLEX_WORD="Happy", HOME=str(tmp_path),
               XDG_STATE_HOME=str(tmp_path), XDG_DATA_HOME=str(tmp_path))
    script = os.path.join(os.path.dirname(__file__), "neovim_client.lua")
    done = subprocess.run([NVIM or "nvim", "--headless", "--clean", "-n", "-c", "luafile " + script],
                          env=env, cwd=tmp_path, capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    assert "*(adj)*" in hover.read_text()
    # The capitalised word becomes a capitalised synonym; the code span stays.
    assert document.read_text() == "# Notes\n\nWe were Felicitous with `happy` and the result.\n"
