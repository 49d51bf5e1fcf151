/*
 * Defines the single SumStat object that the header only declares extern.
 */
#include "summaries/sum_stat.h"

TSumStat SumStat;
