There were 3 Peaks found from m/z=   300.00    to m/z=   900.00.
POSITIVE ION MODE
Noise threshold: 1.000000        Peak threshold: 2.000000
Data Detected at (seconds): 0.500000
 Center of Mass for the Assigned Window is    732.1405

 Peak Location    Peak Height           Abundance         Resolving Power      Frequency		SN

    400.125          6.6583           99.8750000              100031          118733.661289         3.250
    600.500         33.3500          500.2500000              60050           79090.822376        12.500
    812.346         82.3000         1234.5000000              66044           58446.726703        45.678
