There were 6 Peaks found from m/z=   150.00    to m/z=   500.00.
POSITIVE ION MODE
Noise threshold: 0.100000        Peak threshold: 1.000000
Data Detected at (seconds): 12.500000
 Center of Mass for the Assigned Window is    500.0000

 Peak Location    Peak Height           Abundance         Resolving Power      Frequency

   200.0000         10.0000         1000.0000000              50000          300000.000000
   237.5000         11.0000         1003.0000000              50001          299999.000000
   275.0000         12.0000         1006.0000000              50002          299998.000000
   312.5000         13.0000         1009.0000000              50003          299997.000000
   350.0000         14.0000         1012.0000000              50004          299996.000000
   387.5000         15.0000         1015.0000000              50005          299995.000000
