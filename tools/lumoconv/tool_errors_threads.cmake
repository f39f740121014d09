# --threads takes a whole number from 1 to 256, anywhere on the line.
list(APPEND cases
  "--threads 0 cpu|'0' is not a thread count"
  "--threads=abc cpu|'abc' is not a thread count"
  "cpu --threads 1000|'1000' is not a thread count"
  "cpu --threads|--threads needs a count"
)
