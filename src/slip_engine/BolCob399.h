#pragma once

#include "bol_registro_bancos.h"

namespace slip {

class SLIP_ENGINE_EXPORT TBolBanco399
{
public:
    static QString GetNomeBanco();
    static QString CalcularDigitoNossoNumero(const TBolTitulo& ATitulo);
    static QString GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo);
    static void FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                               QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                               QString& AUsoBanco);

    static BankClass Classe()
    {
        return publicarClasseSemArquivos<TBolBanco399>(QStringLiteral("TBolBanco399"));
    }
};

} // namespace slip
