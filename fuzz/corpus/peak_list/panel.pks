Trevalon Analysis Peaklist V2.0 - There were 3 Peaks found from m/z=   100.00    to m/z=   900.00.
POSITIVE ION MODE
Peak threshold: 1.000000      Noise threshold: 0.100000    Baseline for SN: 0.000000   Sigma for SN: 0.000000

Center of Mass for the Assigned Window is   500.0000

 Peak Location          Peak Height            Abundance             Resolving Power      Frequency

 200.000000         10.000000            1000.000000                    50000          300000.000000
 237.500000         11.000000            1003.000000                    50001          299999.000000
 275.000000         12.000000            1006.000000                    50002          299998.000000
