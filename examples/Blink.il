(* The heating lamp: blinks, changing every ten cycles, while the tank heats. *)
VAR
    ticks : INT;
    wrap : BOOL;
    blink : BOOL;
    lamp : BOOL;
END_VAR
    LD ticks + 1
    ST ticks
    LD ticks >= 10
    ST wrap
    LD ticks - 10 * BOOL_TO_INT_FUN(wrap)
    ST ticks
    LD blink <> wrap
    ST blink
    LD blink AND Tank.heating
    ST lamp
    RET
