"""The results of one case: one numpy array per column, rows in point order."""

import numpy as np

# The columns of terlfile's CSV result file, in its order.
COLUMNS = (
    "x", "y", "z", "layer",
    "stress_xx", "stress_yy", "stress_zz", "stress_xy", "stress_xz", "stress_yz",
    "strain_xx", "strain_yy", "strain_zz", "strain_xy", "strain_xz", "strain_yz",
    "displacement_x", "displacement_y", "displacement_z",
    "principal_stress_1", "principal_stress_2", "principal_stress_3",
)


class Results:
    """Results of one case, one row per point and layer.

    A point exactly on an interface gives two rows, the layer above first. Columns are the
    CSV file's: x, y, z (mm), layer (1-based), stress_* (MPa, tension positive), strain_*
    (tensor shear components), displacement_* (mm, z downward), principal_stress_1..3
    (largest first). Read a column as ``r.stress_zz`` or ``r["stress_zz"]``.
    """

    columns = COLUMNS

    def __init__(self, arrays):
        self._arrays = {name: arrays[name] for name in COLUMNS}

    def __getitem__(self, name):
        return self._arrays[name]

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        try:
            return self._arrays[name]
        except KeyError:
            raise AttributeError(f"Results has no column {name!r}") from None

    def __len__(self):
        return len(self._arrays["x"])

    def __repr__(self):
        return f"<terl.Results: {len(self)} rows, columns {', '.join(COLUMNS)}>"

    def to_records(self):
        """The rows as a numpy structured array with the column names."""
        out = np.empty(len(self), dtype=[(name, self._arrays[name].dtype) for name in COLUMNS])
        for name in COLUMNS:
            out[name] = self._arrays[name]
        return out

    def to_dataframe(self):
        """The rows as a pandas DataFrame (needs pandas)."""
        import pandas

        return pandas.DataFrame({name: self._arrays[name] for name in COLUMNS})
