#pragma once

#include "bol_registro_bancos.h"

namespace slip {

class SLIP_ENGINE_EXPORT TBolBanco104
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

    static BankClass Classe() { return publicarClasse<TBolBanco104>(QStringLiteral("TBolBanco104")); }

private:
    // One writer and one reader per record layout.
    static bool GerarRemessaCNAB240(TBolCobranca& ACobranca, QStringList& Remessa);
    static bool LerRetornoCNAB240(TBolCobranca& ACobranca, const QStringList& Retorno);
    static bool GerarRemessaCNAB400(TBolCobranca& ACobranca, QStringList& Remessa);
    static bool LerRetornoCNAB400(TBolCobranca& ACobranca, const QStringList& Retorno);
};

} // namespace slip
