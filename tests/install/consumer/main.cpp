// Uses one function of each installed library and checks its result.
#include <kzsdk.h>

#include <cstdio>

int main() {
    tagKZMonoImage image{};
    image.width = 7;
    image.height = 3;
    image.bitDepth = 12;
    if (KZ_AllocMonoImage(&image) != KZ_SUCCESS || image.data == nullptr) {
        std::puts("KZ_AllocMonoImage failed");
        return 1;
    }
    KZ_FreeMonoImage(&image);
    std::puts("consumer ok");
    return 0;
}
