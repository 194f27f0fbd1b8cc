#pragma once

#include <functional>
#include <memory>

// Where a layer above the managers' ground registers the factory of an interface that the ground
// declares: the module fills it at start-up and empties it when it unloads.
template <typename Interface> struct FabricaRegistrada
{
    using Fabrica = std::function<std::unique_ptr<Interface>()>;

    static Fabrica& fabrica()
    {
        static Fabrica registrada;
        return registrada;
    }
    // Registers (or, empty, removes) the factory.
    static void registrar(Fabrica nova) { fabrica() = std::move(nova); }
    // A new object; nullptr while nothing is registered.
    static std::unique_ptr<Interface> criar()
    {
        const Fabrica& registrada = fabrica();
        return registrada ? registrada() : nullptr;
    }
};
