There were 3 Peaks found from m/z=   300.00    to m/z=   900.00.
POSITIVE ION MODE
Noise threshold: 1.000000        Peak threshold: 2.000000
Data Detected at (seconds): 0.500000
 Center of Mass for the Assigned Window is    796.7482

 Peak Location    Peak Height           Abundance         Resolving Power      Frequency

  399.12944          6.6583       99.8750000              99782          119029.998779
  620.94243         33.3500       500.2500000              62094           76484.680176
  900.15767         82.3000       1234.5000000              73184           52738.189697
