"""terl.classic against the report terlfile writes for the shipped decks."""

import shutil
from decimal import ROUND_HALF_EVEN, Decimal

import numpy as np
import pytest

import terl
from conftest import run_terlfile

DECKS = ["five-layer", "single-wheel", "three-layer-dual"]
RESPONSES = ["SigmaZ", "SigmaT", "SigmaR", "TaoRZ", "DispZ", "epZ", "epT", "epR"]


def fixed2(value):
    """value as the report's F8.2 field shows it, as a number."""
    return float(Decimal(float(value)).quantize(Decimal("0.01"), ROUND_HALF_EVEN))


def exponent4(value):
    """value as the report's 0.ddddE+ee field shows it, as a number."""
    d = Decimal(float(value))
    if d == 0:
        return 0.0
    exp = d.adjusted() + 1
    mantissa = d.scaleb(-exp).quantize(Decimal("0.0001"), ROUND_HALF_EVEN)
    return float(mantissa.scaleb(exp))


def report_rows(folder):
    """The result rows of TERLOMA.out: (Z, L marker, R, eight responses) as numbers."""
    lines = (folder / "TERLOMA.out").read_text().splitlines()
    start = next(i for i, line in enumerate(lines) if line.split()[:2] == ["Z", "R"]) + 1
    rows = []
    for line in lines[start:]:
        fields = [line[0:8], line[8:16]] + [line[16 + 11 * k: 27 + 11 * k] for k in range(8)]
        rows.append((float(fields[0]), line[8] == "L", float(fields[1][1:]),
                     [float(f) for f in fields[2:]]))
    return rows


def run_report(deck, accurate, examples, terlfile, folder):
    shutil.copy(examples / deck / "TERLOMA.in", folder)
    shutil.copy(examples / "gauss.qua", folder)
    status, _, err = run_terlfile(terlfile, ["--accurate"] if accurate else [], folder)
    assert status == 0, err
    return report_rows(folder)


@pytest.mark.parametrize("accurate", [False, True])
@pytest.mark.parametrize("deck", DECKS)
def test_rows_are_the_reports(deck, accurate, examples, terlfile, tmp_path):
    expected = run_report(deck, accurate, examples, terlfile, tmp_path)
    rows = terl.classic(examples / deck / "TERLOMA.in", accurate=accurate)
    assert rows.dtype.names == terl.CLASSIC_COLUMNS
    assert len(rows) == len(expected) > 0
    for row, (z, below, r, responses) in zip(rows, expected):
        assert fixed2(row["Z"]) == z and fixed2(row["R"]) == r
        assert bool(row["below_interface"]) == below
        assert [exponent4(row[name]) for name in RESPONSES] == responses


def test_text_and_path_give_the_same_rows(examples):
    path = examples / "three-layer-dual" / "TERLOMA.in"
    for accurate in (False, True):
        by_path = terl.classic(str(path), accurate=accurate)
        assert by_path.tobytes() == terl.classic(path.read_text(), accurate=accurate).tobytes()


def test_accurate_rows_differ_from_classic_where_documented(examples):
    # Between dual wheels the classic TaoRZ is the plain sum of both wheels' shears; the
    # accurate one is the combined shear, zero half-way (155 mm) by symmetry.
    path = examples / "three-layer-dual" / "TERLOMA.in"
    classic, accurate = terl.classic(path), terl.classic(path, accurate=True)
    half_way = classic["R"] == 155
    assert half_way.any()
    assert np.all(np.abs(classic["TaoRZ"][half_way]) > 1e-3)
    assert np.all(np.abs(accurate["TaoRZ"][half_way]) < 1e-6)


GOOD_DECK = "3\n3000 300 50\n0.35 0.35 0.40\n100 250\n40000 0.8\n2\n100 0\n350 155\n2\n"
# (what is wrong, deck text): terlfile stops on each with a message.
BAD_DECKS = {
    "Poisson's ratio": GOOD_DECK.replace("0.35 0.35 0.40", "0.35 0.6 0.40"),
    "layers": GOOD_DECK.replace("3\n3000", "6\n3000", 1),
    "thickness": GOOD_DECK.replace("100 250", "100 -250"),
    "not a number": GOOD_DECK.replace("3000 300 50", "3000 abc 50"),
    "points": GOOD_DECK.replace("2\n100 0", "51\n100 0"),
    "depth": GOOD_DECK.replace("350 155", "-350 155"),
    "cut short": "3\n3000 300 50\n",
}


@pytest.mark.parametrize("accurate", [False, True])
@pytest.mark.parametrize("what", BAD_DECKS)
def test_refused_deck_raises_terlfiles_message(what, accurate, examples, terlfile, tmp_path):
    (tmp_path / "TERLOMA.in").write_text(BAD_DECKS[what])
    shutil.copy(examples / "gauss.qua", tmp_path)
    status, _, err = run_terlfile(terlfile, ["--accurate"] if accurate else [], tmp_path)
    assert status != 0 and err.startswith("terlfile: ")
    # terlfile names its deck by unit and file; the module names the deck it was given: its
    # text as "the deck", a path as the caller wrote it.
    message = err.splitlines()[-1][len("terlfile: "):]
    program_place = ', unit 1, file "TERLOMA.in"'
    assert program_place in message
    with pytest.raises(ValueError) as e:
        terl.classic(BAD_DECKS[what], accurate=accurate)
    assert str(e.value) == message.replace(program_place, " of the deck")
    path = tmp_path / "bad deck.txt"
    path.write_text(BAD_DECKS[what])
    for given in (path, str(path)):
        with pytest.raises(ValueError) as e:
            terl.classic(given, accurate=accurate)
        assert str(e.value) == message.replace(program_place, f', file "{path}"')


def test_not_a_deck():
    with pytest.raises(TypeError):
        terl.classic(42)


@pytest.mark.parametrize("accurate", [False, True])
def test_warnings_are_terlfiles(accurate, examples, terlfile, tmp_path):
    deck = GOOD_DECK[: GOOD_DECK.rindex("2\n")] + "3\n"  # wheel code 3: no point evaluated
    (tmp_path / "TERLOMA.in").write_text(deck)
    shutil.copy(examples / "gauss.qua", tmp_path)
    status, _, err = run_terlfile(terlfile, ["--accurate"] if accurate else [], tmp_path)
    assert status == 0
    expected = [line[len("terlfile: warning: "):] for line in err.splitlines()]
    assert expected
    # Named as the deck was given, as in the errors above.
    program_place = ', unit 1, file "TERLOMA.in"'
    assert all(program_place in w for w in expected)
    with pytest.warns(UserWarning) as caught:
        rows = terl.classic(deck, accurate=accurate)
    assert len(rows) == 0
    assert [str(w.message) for w in caught] == [w.replace(program_place, " of the deck") for w in expected]
    with pytest.warns(UserWarning) as caught:
        terl.classic(tmp_path / "TERLOMA.in", accurate=accurate)
    assert [str(w.message) for w in caught] == [
        w.replace(program_place, f', file "{tmp_path / "TERLOMA.in"}"') for w in expected]


def test_dual_wheel_shear_note_names_the_argument(examples):
    # The plain-sum TaoRZ of the dual example differs from the combined shear on its points.
    path = examples / "three-layer-dual" / "TERLOMA.in"
    with pytest.warns(UserWarning) as caught:
        terl.classic(path)
    notes = [str(w.message) for w in caught if "TaoRZ of the dual wheel" in str(w.message)]
    assert len(notes) == 1
    assert notes[0].endswith("accurate=True gives the combined shear")
    assert "terlfile" not in notes[0]
