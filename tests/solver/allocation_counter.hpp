#pragma once

// Number of calls of the global operator new in this program so far.
long allocation_count();
