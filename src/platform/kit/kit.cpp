#include "platform/kit/kit.h"

#include "platform/kit/erro_kit.h"

namespace kit {

std::unique_ptr<IKitNFe> criarKitNFe()
{
    throw ErroKit(QStringLiteral("Componente NF-e ainda não disponível"));
}

std::unique_ptr<IKitCTe> criarKitCTe()
{
    throw ErroKit(QStringLiteral("Componente CT-e ainda não disponível"));
}

std::unique_ptr<IKitMDFe> criarKitMDFe()
{
    throw ErroKit(QStringLiteral("Componente MDF-e ainda não disponível"));
}

} // namespace kit
