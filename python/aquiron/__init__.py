"""Reading and looking at the results of the Aquiron ground-water flow simulator.

aquiron.results reads the binary result files (layer saves, cell-by-cell budget files, the
flow-transport link file); aquiron.listing reads the budget tables and time summaries of a
listing file; `python3 -m aquiron.plot` draws head maps and budget charts and
`python3 -m aquiron.netcdf` writes saved heads to a CF-conventions NetCDF file.
"""

from .framing import FramingError, read_records
from .results import (BudgetSave, LayerSave, LinkGroup, read_budget_file, read_file,
                      read_layer_saves, read_link_file)
