#pragma once
// How many processors this process may run on (its affinity mask, which a container or
// taskset narrows; the machine's count where the mask cannot be read).

int processors_available();
