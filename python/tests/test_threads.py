"""One Thesaurus shared by many threads answers as it does for one, and a pickled one
opens the same files again."""

import pickle
from concurrent.futures import ThreadPoolExecutor

import quorlex
from conftest import FIXTURES
from test_rewrite import PROSE


def test_threads_get_what_one_thread_gets(english):
    words = list(english.words())[::97]
    batches = [words[i:i + 200] for i in range(0, len(words), 200)]
    texts = [(PROSE, seed) for seed in range(24)]

    def work(th):
        return ([th.lookup_many(batch) for batch in batches],
                [th.rewrite(text, rate=0.5, seed=seed) for text, seed in texts],
                [th.synonym(w, seed=i) for i, w in enumerate(words[:300])])

    alone = work(english)
    with ThreadPoolExecutor(8) as pool:
        together = list(pool.map(lambda _: work(english), range(8)))
    assert all(result == alone for result in together)


def test_pickling_opens_the_same_pair_again(english):
    for th in (english, quorlex.Thesaurus(FIXTURES / "pl_latin2", forms=False)):
        again = pickle.loads(pickle.dumps(th))
        assert (again.idx, again.dat, len(again)) == (th.idx, th.dat, len(th))
        words = list(th.words())[:500] + ["ran", "axes", "ŁÓDŹ"]
        assert again.lookup_many(words) == th.lookup_many(words)
    # The English thesaurus travels as itself, not as this machine's path to it.
    assert quorlex.DATA_DIR.encode() not in pickle.dumps(english)
