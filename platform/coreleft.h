// Free memory of the process.
#pragma once

// Free memory available to the process, capped at 4294967295.
unsigned long coreleft();
