#pragma once

#include "bol_registro_bancos.h"

namespace slip {

class SLIP_ENGINE_EXPORT TBolBanco748
{
public:
    static QString GetNomeBanco();
    static QString CalcularDigitoNossoNumero(const TBolTitulo& ATitulo);
    static QString GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo);
    static void FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                               QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                               QString& AUsoBanco);
    static bool GerarRemessa(TBolCobranca& ACobranca, QStringList& Remessa);
    static bool LerRetorno(TBolCobranca& ACobranca, const QStringList& Retorno);

    static BankClass Classe() { return publicarClasse<TBolBanco748>(QStringLiteral("TBolBanco748")); }
};

} // namespace slip
