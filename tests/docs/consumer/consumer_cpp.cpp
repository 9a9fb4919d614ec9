// consumer_cpp.cpp - a C++ program built against the installed TESMO32
// through tesmo32.hpp: it runs a few generations with tesmo::evolve and
// exits with 0 when they were bred.
#include <cstdio>
#include <tesmo32.hpp>

int main() {
    tesmo::seed(3);
    tesmo::Population pop(20);
    tesmo::ScalarGene x = pop.add_scalar(0.0f, 1.0f);
    tesmo::Result result = tesmo::evolve(pop, [&](const tesmo::Genes &genes, tesmo::View<float> out) {
        for (int i = 0; i < genes.size(); ++i) out[i] = genes.value(x, i);
    }, tesmo::Options().with_generations(10).with_progress(false));
    std::printf("consumer (C++): %ld generations, %s\n", result.generations, result.reason.c_str());
    return result.generations == 10 ? 0 : 1;
}
