#pragma once

#include <functional>
#include <memory>

// Where a neighbour of the document managers that lives in a higher layer (billing, integrations)
// leaves the factory of its implementation of a narrow interface of this layer: registered at the
// module's start-up, withdrawn when it unloads. One registration per interface.
template <typename Interface>
class FabricaVizinho
{
public:
    using Fabrica = std::function<std::unique_ptr<Interface>()>;

    // Registers (or, empty, withdraws) the factory.
    static void registrar(Fabrica fabrica) { instancia() = std::move(fabrica); }
    static bool registrada() { return bool(instancia()); }
    // A new implementation; nullptr while none is registered.
    static std::unique_ptr<Interface> criar()
    {
        const Fabrica& fabrica = instancia();
        return fabrica ? fabrica() : nullptr;
    }

private:
    static Fabrica& instancia()
    {
        static Fabrica fabrica;
        return fabrica;
    }
};
