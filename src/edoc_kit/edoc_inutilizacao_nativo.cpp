#include "edoc_kit/U_eDoc_Nativo.h"

#include "edoc_core/leitura_retorno.h"

TRetornoManager TF_eDoc_Nativo::InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                              const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                              const QString& aJustificativa)
{
    // No note id: the range is not one note's.
    return lerRetornoInutilizacao(
        spdNFe->InutilizarNF(QString(), aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa));
}

void TF_eDoc_Nativo::prcInutilizarCTe(QObject* /*sender*/, const QString& aAno, const QString& aCNPJCPF,
                                      const QString& aModelo, const QString& aSerie, const QString& aNFIni,
                                      const QString& aNFFin, const QString& aJustificativa, TRetornoManager& pRetorno)
{
    pRetorno = lerRetornoInutilizacao(
        spdCTe->InutilizarCT(aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa));
}
