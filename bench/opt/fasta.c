/*
 * Prints three sequences in lines of up to 60 letters: one repeats a fixed string, the other two
 * draw letters by weight. The draws share one generator state, so the third sequence depends on
 * how many letters the second took, and the order of calls in main decides the output.
 */
#include <stdio.h>
#include <string.h>

#define IM 139968
#define IA 3877
#define IC 29573
#define WIDTH 60

static long last = 42;

static double random_of(double max) {
    /* From 42 the state becomes 192407 % 139968 = 52439, which gives about 0.375 for max = 1. */
    last = (last * IA + IC) % IM;
    return max * (double)last / IM;
}

static const char *alu =
    "GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG"
    "GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA"
    "CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT"
    "ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA"
    "GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG"
    "AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC"
    "AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA";

static void repeat_fasta(const char *header, const char *s, int n) {
    int len = (int)strlen(s), k = 0;
    char line[WIDTH + 1];
    printf("%s\n", header);
    while (n > 0) {
        int m = n < WIDTH ? n : WIDTH;
        /* k carries over from line to line and wraps at the end of s, so the line breaks don't
           disturb the repetition. */
        for (int i = 0; i < m; i++) {
            line[i] = s[k];
            k = k + 1 == len ? 0 : k + 1;
        }
        line[m] = '\n';
        fwrite(line, 1, m + 1, stdout);
        n -= m;
    }
}

static void random_fasta(const char *header, const char *codes, const double *probs, int count, int n) {
    double cumulative[16];
    double acc = 0.0;
    for (int i = 0; i < count; i++) { acc += probs[i]; cumulative[i] = acc; }
    char line[WIDTH + 1];
    printf("%s\n", header);
    while (n > 0) {
        int m = n < WIDTH ? n : WIDTH;
        for (int i = 0; i < m; i++) {
            double r = random_of(1.0);
            int j = 0;
            while (j < count - 1 && r >= cumulative[j]) j++;
            /* The search stops at the last code even if rounding leaves the final sum below 1. A
               draw of 0.375 passes 0.27 but not 0.39, so it picks the second code. */
            line[i] = codes[j];
        }
        line[m] = '\n';
        fwrite(line, 1, m + 1, stdout);
        n -= m;
    }
}

int main(void) {
    int n = 1000000;
    static const double iub[] = {0.27, 0.12, 0.12, 0.27, 0.02, 0.02, 0.02, 0.02,
                                 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02};
    static const double homo[] = {0.3029549426680, 0.1979883004921, 0.1975473066391, 0.3015094502008};
    repeat_fasta(">ONE Homo sapiens alu", alu, 2 * n);
    random_fasta(">TWO IUB ambiguity codes", "acgtBDHKMNRSVWY", iub, 15, 3 * n);
    random_fasta(">THREE Homo sapiens frequency", "acgt", homo, 4, 5 * n);
    return 0;
}
